// One run of the console_probe program (ConsoleProbe.cpp) for tests of the console as a
// program: started as a child of the test or inside a tmux pane, its process id and cell
// size once its window is up, the key codes it read, its final report, and the X window it
// shows on an Xvfb display.
#pragma once

#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/TempFolder.h"

namespace korali::testing {

// A shell command's standard output, without a final line end.
inline std::string commandOutput(const std::string& text) {
  std::string out;
  FILE* pipe = popen(text.c_str(), "r");
  if (!pipe) return out;
  char chunk[256];
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class ProbeRun {
 public:
  explicit ProbeRun(const TempFolder& folder) : report_((folder.path() / "report").string()) {}
  ~ProbeRun() {
    if (input_ >= 0) close(input_);
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }
  ProbeRun(const ProbeRun&) = delete;
  ProbeRun& operator=(const ProbeRun&) = delete;

  // The command line that runs the probe in a mode ("keys" or "voice").
  std::string command(const std::string& mode) const {
    return std::string(std::getenv("KORALI_BIN_DIR")) + "/console_probe " + report_ + " " + mode;
  }

  // Starts "env ASSIGNMENTS PROBE" as a child whose standard input is a pipe (writeInput).
  bool spawn(const std::string& assignments, const std::string& mode) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    child_ = fork();
    if (child_ == 0) {
      dup2(fds[0], 0);
      close(fds[0]);
      close(fds[1]);
      const std::string line = "exec env " + assignments + " " + command(mode);
      execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[0]);
    input_ = fds[1];
    return child_ > 0;
  }

  bool writeInput(const std::string& bytes) const {
    return write(input_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  void closeInput() {
    close(input_);
    input_ = -1;
  }

  // The probe's process id once its window is up (0 when it never came), and its cell size.
  pid_t waitForWindow() {
    for (int attempt = 0; attempt < 400 && pid_ == 0; ++attempt) {
      std::ifstream in(report_ + ".pid");
      char by = 0;
      if (!(in >> pid_ >> cellWidth_ >> by >> cellHeight_)) pid_ = 0;
      if (pid_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return pid_;
  }
  int cellWidth() const { return cellWidth_; }
  int cellHeight() const { return cellHeight_; }

  // Whether the probe ended within the bound (gone, or a zombie waiting for its parent).
  bool endsWithin(std::chrono::steady_clock::duration bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ended()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // "windows=N tones=M", written by the probe's last exit step.
  std::string report() const {
    std::string text = readFileAt(report_);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // The codes of the keys read so far, blank-separated, once at least count have come.
  std::string keys(std::size_t count) const {
    std::string text;
    for (int attempt = 0; attempt < 200; ++attempt) {
      text = readFileAt(report_ + ".keys");
      std::istringstream words(text);
      std::size_t n = 0;
      for (std::string word; words >> word;) ++n;
      if (n >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  // The probe's visible window on the X display, once it is mapped.
  std::string xWindow(const std::string& display) const {
    return commandOutput("DISPLAY=" + display + " timeout 10 xdotool search --sync --onlyvisible --pid " +
                         std::to_string(pid_) + " | tail -1");
  }

  // Key presses (xdotool's names) on the probe's window, with the real keyboard path.
  void typeOnX(const std::string& display, const std::string& keys) const {
    commandOutput("DISPLAY=" + display + " xdotool windowfocus --sync " + xWindow(display) + " key " + keys);
  }

 private:
  bool ended() {
    if (pid_ == child_) {
      if (waitpid(child_, nullptr, WNOHANG) != child_) return false;
      child_ = -1;
      return true;
    }
    if (kill(pid_, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string number, name, state;
    stat >> number >> name >> state;
    return state == "Z";
  }

  std::string report_;
  pid_t child_ = -1;
  int input_ = -1;
  pid_t pid_ = 0;
  int cellWidth_ = 0, cellHeight_ = 0;
};

}  // namespace korali::testing
