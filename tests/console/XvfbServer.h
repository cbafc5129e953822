// A private X server (Xvfb) for tests of the SDL window: it picks a free display number
// itself (-displayfd), so tests running at the same time never share one.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace korali::testing {

class XvfbServer {
 public:
  // size: "WIDTHxHEIGHT" of the one screen.
  explicit XvfbServer(const std::string& size) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const std::string screen = size + "x24";
      // -noreset: a keyboard layout set by a client that has gone stays set.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      if (pid_ > 0) waitpid(pid_, nullptr, 0);
      pid_ = -1;  // Xvfb did not start
      return;
    }
    display_ = ":" + number;
    // The window's software GL keeps a pool of threads; the leak check of the sanitizer builds
    // crashes stopping them at exit (about one run in three under load). Without the pool it
    // draws the same pixels on the calling thread; programs started from here inherit it.
    setenv("LP_NUM_THREADS", "0", 1);
  }
  ~XvfbServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool running() const { return pid_ > 0; }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace korali::testing
