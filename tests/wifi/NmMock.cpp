/*
 * Starts a Python helper over two pipes and drives it line by line. The constructor waits for its
 * READY line, publishes the bus address found there and notes how long the log already is.
 * Commands and answers then alternate, one line each, and callLog() reads from the noted point. A
 * constructor that returns early leaves ready_ false, so command() refuses to write.
 */
#include "tests/wifi/NmMock.h"
#include "tests/support/Environment.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace korali::test {

NmMock::NmMock(const std::string& scenario) : folder_("nm") {
  if (!folder_.created()) return;
  logPath_ = folder_.file("calls.log");
  int toHelper[2], fromHelper[2];
  // Close-on-exec keeps the parent's pipe ends out of the child; the dup2 copies on 0 and 1
  // survive the exec.
  if (pipe2(toHelper, O_CLOEXEC) != 0) return;
  if (pipe2(fromHelper, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toHelper[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromHelper[1], 1);
  std::string script = KORALI_NM_MOCK_SCRIPT, python = "/usr/bin/python3", name = scenario;
  char* argv[] = {python.data(), script.data(), name.data(), logPath_.data(), nullptr};
  const int spawned = posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(toHelper[0]);
  // While this copy stayed open, fgets below would see no end of file if the helper died before
  // answering.
  close(fromHelper[1]);
  toHelper_ = toHelper[1];
  if (spawned != 0) {
    pid_ = -1;
    close(fromHelper[0]);
    return;
  }
  fromHelper_ = fdopen(fromHelper[0], "r");
  char line[512] = {};
  const bool answered = std::fgets(line, sizeof line, fromHelper_) != nullptr;
  std::string text = answered ? line : "";
  if (!text.starts_with("READY ")) return;
  // With the last kept character at index L, the address has L - 5 characters: "READY abc\n" has L
  // = 8, so 3.
  text = text.substr(6, text.find_last_not_of("\r\n") - 5);
  testing::setEnvironment("DBUS_SYSTEM_BUS_ADDRESS", text);
  std::error_code error;
  logStart_ = static_cast<long>(std::filesystem::file_size(logPath_, error));
  ready_ = true;
}

NmMock::~NmMock() {
  if (toHelper_ >= 0) close(toHelper_);  // the helper stops its mock and bus when its input ends
  // Must follow the close above: waiting first would hang, as the helper would still have open
  // input.
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
  if (fromHelper_) std::fclose(fromHelper_);
  testing::unsetEnvironment("DBUS_SYSTEM_BUS_ADDRESS");
}

// Matches substrings, so "Get" also finds the "GetAll" lines.
std::vector<std::string> linesWith(const std::string& log, const std::string& word) {
  std::vector<std::string> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find(word) != std::string::npos) found.push_back(line);
  return found;
}

bool NmMock::command(const std::string& line) {
  const std::string text = line + "\n";
  char answer[64] = {};
  return ready_ && write(toHelper_, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
         std::fgets(answer, sizeof answer, fromHelper_) && std::string(answer) == "OK\n";
}

std::string NmMock::callLog() const {
  std::ifstream log(logPath_, std::ios::binary);
  log.seekg(logStart_);
  std::ostringstream text;
  text << log.rdbuf();
  return text.str();
}

}  // namespace korali::test
