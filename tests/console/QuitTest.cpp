// Every way of ending the program, on each console: the program ends within a second,
// opens one window, and sounds the braille typing tones of its settings (MODO=1) once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <functional>
#include <string>
#include <thread>

#include "tests/console/CloseButton.h"
#include "tests/console/TmuxSession.h"
#include "tests/console/XvfbServer.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum class Console { sdl, terminal, headless };
enum class Ending { closeButton, altF4, ctrlBreak, sigterm, sigint, endOfInput, voiceFailure };

struct Case {
  Console console;
  Ending ending;
  const char* name;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

constexpr Case kCases[] = {
    {Console::sdl, Ending::closeButton, "sdl close button"},
    {Console::sdl, Ending::altF4, "sdl Alt+F4"},
    {Console::sdl, Ending::ctrlBreak, "sdl Ctrl+Break"},
    {Console::sdl, Ending::sigterm, "sdl SIGTERM"},
    {Console::sdl, Ending::sigint, "sdl SIGINT"},
    {Console::sdl, Ending::voiceFailure, "sdl voice start failure"},
    {Console::terminal, Ending::sigterm, "terminal SIGTERM"},
    {Console::terminal, Ending::sigint, "terminal Ctrl+C"},
    {Console::terminal, Ending::endOfInput, "terminal hang-up"},
    {Console::terminal, Ending::voiceFailure, "terminal voice start failure"},
    {Console::headless, Ending::altF4, "headless Alt+F4"},
    {Console::headless, Ending::ctrlBreak, "headless Ctrl+Break"},
    {Console::headless, Ending::endOfInput, "headless end of input"},
    {Console::headless, Ending::voiceFailure, "headless voice start failure"},
    {Console::headless, Ending::sigterm, "headless SIGTERM"},
};

std::string command(const std::string& text) {
  std::string out;
  FILE* pipe = popen(text.c_str(), "r");
  if (!pipe) return out;
  char chunk[256];
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  pclose(pipe);
  return out;
}

class QuitTest : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { server_ = new korali::testing::XvfbServer("1024x768"); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(folder_.created());
    // Braille typing tones at window creation; a built-in voice with no data.
    folder_.write("Korali/Korali.ini", "[BRAILLE]\r\nMODO=1\r\n[TRADUTOR]\r\nDIRDIFONES=" +
                                           (folder_.path() / "nada").string() + "\r\n");
    report_ = (folder_.path() / "report").string();
  }

  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }

  std::string environment(const char* console) const {
    return std::string("XDG_CONFIG_HOME=") + folder_.path().string() + " KORALI_CONSOLE=" + console +
           " KORALI_AUDIO=null";
  }

  std::string probe(Ending ending) const {
    return std::string(std::getenv("KORALI_BIN_DIR")) + "/console_quit_probe " + report_ +
           (ending == Ending::voiceFailure ? " voice" : " keys");
  }

  // Starts the probe as a child; its standard input is a pipe the test writes to.
  void spawn(const std::string& line) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    child_ = fork();
    if (child_ == 0) {
      dup2(fds[0], 0);
      close(fds[0]);
      close(fds[1]);
      execl("/bin/sh", "sh", "-c", ("exec env " + line).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[0]);
    input_ = fds[1];
  }

  // The probe's process id, once its window is up.
  pid_t waitForWindow() const {
    for (int attempt = 0; attempt < 400; ++attempt) {
      std::ifstream in(report_ + ".pid");
      pid_t pid = 0;
      if (in >> pid) return pid;
      std::this_thread::sleep_for(25ms);
    }
    return 0;
  }

  // Gone, or ended and waiting for its parent to take its exit status.
  static bool ended(pid_t pid) {
    if (kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    stat >> number >> name >> state;
    return state == "Z";
  }

  // Whether the process ended within the bound; a child of ours is reaped.
  bool endsWithin(pid_t pid, Clock::duration bound) {
    const auto deadline = Clock::now() + bound;
    while (Clock::now() < deadline) {
      if (pid == child_ ? waitpid(pid, nullptr, WNOHANG) == pid : ended(pid)) {
        if (pid == child_) child_ = -1;
        return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // The probe's visible window, once it is mapped.
  std::string xWindow(pid_t pid) const {
    std::string window = command("DISPLAY=" + server_->display() + " timeout 10 xdotool search --sync --onlyvisible --pid " +
                                 std::to_string(pid) + " | tail -1");
    while (!window.empty() && window.back() == '\n') window.pop_back();
    return window;
  }

  void typeOnX(const std::string& keys, pid_t pid) const {
    command("DISPLAY=" + server_->display() + " xdotool windowfocus --sync " + xWindow(pid) + " key " + keys);
  }

  void end(const Case& c, pid_t pid, korali::testing::TmuxSession& tmux) {
    const bool x = c.console == Console::sdl;
    const bool scripted = c.console == Console::headless;
    auto type = [&](const std::string& xKeys, const std::string& script, const std::string& tmuxKeys) {
      if (x) typeOnX(xKeys, pid);
      else if (scripted) ASSERT_EQ(write(input_, script.data(), script.size()), static_cast<ssize_t>(script.size()));
      else tmux.tmux("send-keys " + tmuxKeys);
    };
    switch (c.ending) {
      case Ending::closeButton: {
        const std::string window = xWindow(pid);
        ASSERT_FALSE(window.empty());
        korali::testing::pressCloseButton(server_->display(), std::stoul(window));
        break;
      }
      case Ending::altF4: type("alt+F4", "{Alt+F4}", ""); break;
      case Ending::ctrlBreak: type("ctrl+Pause", "{Break}", ""); break;
      case Ending::sigterm: kill(pid, SIGTERM); break;
      case Ending::sigint:
        if (c.console == Console::terminal) tmux.tmux("send-keys C-c");
        else kill(pid, SIGINT);
        break;
      case Ending::endOfInput:
        if (scripted) close(input_);
        else tmux.tmux("kill-server");
        break;
      case Ending::voiceFailure: type("Return", "\n", "Enter"); break;
    }
  }

  static inline korali::testing::XvfbServer* server_ = nullptr;
  korali::testing::TempFolder folder_{"quit"};
  std::string report_;
  pid_t child_ = -1;
  int input_ = -1;
};

TEST_P(QuitTest, EndsAtOnceWithOneWindowAndTheTonesOnce) {
  const Case& c = GetParam();
  korali::testing::TmuxSession tmux("korali-quit");
  switch (c.console) {
    case Console::sdl:
      ASSERT_TRUE(server_->running());
      spawn("DISPLAY=" + server_->display() + " " + environment("sdl") + " " + probe(c.ending));
      break;
    case Console::terminal: ASSERT_TRUE(tmux.start("env " + environment("terminal") + " " + probe(c.ending), 80, 25)); break;
    case Console::headless: spawn(environment("headless") + " " + probe(c.ending)); break;
  }
  const pid_t pid = waitForWindow();
  ASSERT_GT(pid, 0) << "the probe never opened its window";
  if (c.ending == Ending::voiceFailure && c.console == Console::terminal) {
    ASSERT_TRUE(tmux.shows("Erro de inicializa"));
  }
  end(c, pid, tmux);
  EXPECT_TRUE(endsWithin(pid, 1s));

  // The default action of a signal ends the headless console, which has no exit steps then.
  if (c.console == Console::headless && c.ending == Ending::sigterm) return;
  std::ifstream in(report_);
  std::string windows, tones;
  in >> windows >> tones;
  EXPECT_EQ(windows, "windows=1");
  // A terminal reports no key releases, so braille typing, and its tones, stay off there.
  EXPECT_EQ(tones, c.console == Console::terminal ? "tones=0" : "tones=2");
}

INSTANTIATE_TEST_SUITE_P(ClosePaths, QuitTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

}  // namespace
