// A program the test starts and stops itself, with its standard output read line by line.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace korali::testing {

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { stop(); }

  // Standard error of the next start goes nowhere (for a chatty program), or into a file.
  void silenceErrors() { errorsTo("/dev/null"); }
  void errorsTo(const std::string& path) { errors_ = path; }

  // Standard input of the next start is a pipe that writeInput feeds.
  void takeInput() { fedInput_ = true; }
  bool writeInput(const std::string& text) {
    return input_ >= 0 && write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // Starts program with the arguments (argv[0] included) and extra "NAME=value" variables.
  bool start(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& extraEnvironment = {}) {
    int out[2], in[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || (fedInput_ && pipe2(in, O_CLOEXEC) != 0)) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (fedInput_) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (!errors_.empty()) posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env(extraEnvironment);
    for (char** e = environ; *e; ++e) env.push_back(*e);  // the first of a name counts
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (fedInput_) close(in[0]);
    input_ = in[1];
    if (failed != 0) {
      close(out[0]);
      pid_ = -1;
      return false;
    }
    output_ = out[0];
    return true;
  }

  // The next line of standard output (without "\n"); false when none came within the wait.
  bool readLine(std::string& line, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd entry{output_, POLLIN, 0};
      if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
      char chunk[4096];
      const ssize_t n = read(output_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Stops the program until resume, so that what happens meanwhile waits for it.
  bool suspend() {
    int status = 0;
    return pid_ > 0 && kill(pid_, SIGSTOP) == 0 && waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
  }
  void resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
  }

  bool running() {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }

  // Exit status after the program ended by itself; -1 when it was killed or did not end.
  int waitExit() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // A program stuck in its shutdown is killed after five seconds, so no test hangs here.
      bool ended = false;
      for (int i = 0; i < 100 && !ended; ++i) {
        ended = waitpid(pid_, nullptr, WNOHANG) != 0;
        if (!ended) usleep(50000);
      }
      if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
      pid_ = -1;
    }
    if (output_ >= 0) close(output_);
    output_ = -1;
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

 private:
  std::string errors_;
  bool fedInput_ = false;
  pid_t pid_ = -1;
  int output_ = -1;
  int input_ = -1;
  std::string buffer_;
};

}  // namespace korali::testing
