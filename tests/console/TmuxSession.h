// A private tmux server for tests of the terminal console: one session whose pane runs a
// command; what the pane shows, and keys sent to it.
#pragma once

#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace korali::testing {

class TmuxSession {
 public:
  explicit TmuxSession(std::string name) : socket_(name + "-" + std::to_string(getpid())) {}
  ~TmuxSession() { tmux("kill-server"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  int tmux(const std::string& arguments) const {
    return system(("tmux -L " + socket_ + " " + arguments + " >/dev/null 2>&1").c_str());
  }

  // The command runs in a pane of the size given; the pane shows the exit code at the end.
  bool start(const std::string& command, int columns, int lines) const {
    return tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(lines) +
                " '" + command + "; echo exit=$?; sleep 30'") == 0;
  }

  // The pane's text; with escapes, also its colours as tmux writes them.
  std::string pane(bool escapes = false) const {
    std::string text;
    const std::string options = escapes ? " capture-pane -e -p" : " capture-pane -p";
    FILE* pipe = popen(("tmux -L " + socket_ + options + " 2>/dev/null").c_str(), "r");
    if (!pipe) return text;
    char chunk[512];
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
    pclose(pipe);
    return text;
  }

  // Waits until the pane shows the text; the pane as last seen when it never does.
  ::testing::AssertionResult shows(const std::string& expected, bool escapes = false) const {
    std::string seen;
    for (int attempt = 0; attempt < 200; ++attempt) {
      seen = pane(escapes);
      if (seen.find(expected) != std::string::npos) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ::testing::AssertionFailure() << "the pane never showed \"" << expected << "\":\n" << seen;
  }

 private:
  std::string socket_;
};

}  // namespace korali::testing
