// A program of the build run as a user at a pipe would run it: the test reads what it prints
// and types into it as it goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace korali::testing {

struct DrivenProgram {
  std::string output;  // all it wrote on standard output
  int exitCode = -1;   // -1: it did not start, or did not end by itself
};

// Runs `program` (with the test's environment), writes `input` to it, and after every chunk of
// output calls `onOutput(output, inputFd)`, which may type more. The input closes after `input`
// unless `keepInput`, then when the output ends. A program silent for 60 s is killed, so that a
// hang fails the test instead of hanging it.
template <typename OnOutput>
DrivenProgram driveProgram(const std::string& program, const std::string& input, bool keepInput,
                           OnOutput onOutput) {
  DrivenProgram run;
  int toProgram[2], fromProgram[2];
  if (pipe2(toProgram, O_CLOEXEC) != 0) return run;
  if (pipe2(fromProgram, O_CLOEXEC) != 0) {
    close(toProgram[0]);
    close(toProgram[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toProgram[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromProgram[1], 1);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(toProgram[0]);
  close(fromProgram[1]);
  int inputFd = toProgram[1];
  const auto closeInput = [&] {
    if (inputFd >= 0) close(inputFd);
    inputFd = -1;
  };
  if (write(inputFd, input.data(), input.size()) != static_cast<ssize_t>(input.size()) || !keepInput) closeInput();
  pollfd output{fromProgram[0], POLLIN, 0};
  bool silent = false;
  while (spawned == 0) {
    const int ready = poll(&output, 1, 60000);
    silent = ready == 0;
    if (ready <= 0) break;
    char chunk[4096];
    const ssize_t n = read(fromProgram[0], chunk, sizeof chunk);
    if (n <= 0) break;
    run.output.append(chunk, static_cast<std::size_t>(n));
    onOutput(run.output, inputFd);
  }
  closeInput();
  close(fromProgram[0]);
  if (spawned != 0) return run;
  if (silent) kill(pid, SIGKILL);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

}  // namespace korali::testing
