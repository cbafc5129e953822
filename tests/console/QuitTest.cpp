// Every way of ending the program, on each console: the program ends by itself, with nothing
// more typed, opens one window, and sounds the braille typing tones of its settings (MODO=1) once.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <ostream>
#include <string>

#include "tests/console/CloseButton.h"
#include "tests/console/ProbeRun.h"
#include "tests/console/TmuxSession.h"
#include "tests/console/XvfbServer.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using korali::testing::ProbeRun;

// Not every pairing has a way to happen: the close button needs the X window, and end() has no
// tmux keys for Alt+F4 or Ctrl+Break, so a terminal row must not use those endings.
enum class Console { sdl, terminal, headless };
enum class Ending { closeButton, altF4, ctrlBreak, sigterm, sigint, endOfInput, voiceFailure };

struct Case {
  Console console;
  Ending ending;
  const char* name;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failure messages instead of the struct's raw bytes.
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

class QuitTest : public ::testing::TestWithParam<Case> {
 protected:
  // The X server is shared by the suite and started for the terminal and headless cases too, but
  // whether it runs is asserted just in the sdl branch of the test.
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
  }

  // XDG_CONFIG_HOME points at the test's own folder, so the probe reads the Korali.ini that SetUp
  // wrote. The sdl case puts DISPLAY in front of this string.
  std::string environment(const char* console) const {
    return std::string("XDG_CONFIG_HOME=") + folder_.path().string() + " KORALI_CONSOLE=" + console +
           " KORALI_AUDIO=null";
  }

  // Keys on the X window, on the headless console's standard input, or into the tmux pane.
  void type(const Case& c, const std::string& xKeys, const std::string& script, const std::string& tmuxKeys) {
    switch (c.console) {
      case Console::sdl: probe_.typeOnX(server_->display(), xKeys); break;
      // A failed ASSERT leaves only this helper, not the test body, which goes on to wait for the
      // probe's end.
      case Console::headless: ASSERT_TRUE(probe_.writeInput(script)); break;
      case Console::terminal: tmux_.tmux("send-keys " + tmuxKeys); break;
    }
  }

  void end(const Case& c, pid_t pid) {
    switch (c.ending) {
      case Ending::closeButton: {
        // The window id comes as decimal text and is empty when the search finds nothing.
        // std::stoul would throw on that, hence the assertion first.
        const std::string window = probe_.xWindow(server_->display());
        ASSERT_FALSE(window.empty());
        korali::testing::pressCloseButton(server_->display(), std::stoul(window));
        break;
      }
      case Ending::altF4: type(c, "alt+F4", "{Alt+F4}", ""); break;
      case Ending::ctrlBreak: type(c, "ctrl+Pause", "{Break}", ""); break;
      case Ending::sigterm: kill(pid, SIGTERM); break;
      case Ending::sigint:
        // In the terminal Ctrl+C is typed into the pane, so it takes the path of a user's key;
        // elsewhere the signal goes straight to the probe's process.
        if (c.console == Console::terminal) tmux_.tmux("send-keys C-c");
        else kill(pid, SIGINT);
        break;
      case Ending::endOfInput:
        // The probe's child process closed its copy of the pipe's write end, so closing ours gives
        // it end of input. Killing the tmux server takes the terminal itself away.
        if (c.console == Console::headless) probe_.closeInput();
        else tmux_.tmux("kill-server");
        break;
      case Ending::voiceFailure: type(c, "Return", "\n", "Enter"); break;
    }
  }

  static inline korali::testing::XvfbServer* server_ = nullptr;
  // Declared before probe_, which is built from its path. Destruction runs in reverse, so a probe
  // still running as a child is killed before its folder goes.
  korali::testing::TempFolder folder_{"quit"};
  ProbeRun probe_{folder_};
  korali::testing::TmuxSession tmux_{"korali-quit"};
};

TEST_P(QuitTest, EndsAtOnceWithOneWindowAndTheTonesOnce) {
  const Case& c = GetParam();
  const std::string mode = c.ending == Ending::voiceFailure ? "voice" : "keys";
  switch (c.console) {
    case Console::sdl:
      ASSERT_TRUE(server_->running());
      ASSERT_TRUE(probe_.spawn("DISPLAY=" + server_->display() + " " + environment("sdl"), mode));
      break;
    case Console::terminal: ASSERT_TRUE(tmux_.start("env " + environment("terminal") + " " + probe_.command(mode), 80, 25)); break;
    case Console::headless: ASSERT_TRUE(probe_.spawn(environment("headless"), mode)); break;
  }
  const pid_t pid = probe_.waitForWindow();
  ASSERT_GT(pid, 0) << "the probe never opened its window";
  if (c.ending == Ending::voiceFailure && c.console == Console::terminal) {
    ASSERT_TRUE(tmux_.shows("Erro de inicializa"));
  }
  end(c, pid);
  // A program that waits on (for a key, a sound, a thread) never ends; the bound is only there
  // to fail that case instead of hanging the run: a second, as it was, a loaded machine overran.
  EXPECT_TRUE(probe_.endsWithin(30s));

  // The default action of a signal ends the headless console, which has no exit steps then.
  if (c.console == Console::headless && c.ending == Ending::sigterm) return;
  // A terminal reports no key releases, so braille typing, and its tones, stay off there.
  EXPECT_EQ(probe_.report(), c.console == Console::terminal ? "windows=1 tones=0" : "windows=1 tones=2");
}

// GoogleTest takes only letters, digits and underscores in these names, and each must be unique:
// "sdl Alt+F4" becomes "sdl_Alt_F4". Two case names that differ just in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(ClosePaths, QuitTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

}  // namespace
