// The terminal console driven through tmux: what the pane shows and what keys give.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/console/ProbeRun.h"
#include "tests/console/TmuxSession.h"
#include "tests/support/TempFolder.h"

namespace {

class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(home_.created()); }

  void start(const std::string& program, int lines = 30, int columns = 100) {
    const std::string command = "env XDG_CONFIG_HOME=" + home_.path().string() +
                                " KORALI_CONSOLE=terminal KORALI_AUDIO=null " + std::getenv("KORALI_BIN_DIR") + "/" +
                                program;
    ASSERT_TRUE(session_.start(command, columns, lines));
  }

  int tmux(const std::string& arguments) { return session_.tmux(arguments); }
  ::testing::AssertionResult shows(const std::string& expected, bool escapes = false) {
    return session_.shows(expected, escapes);
  }

  korali::testing::TmuxSession session_{"korali-console"};
  korali::testing::TempFolder home_{"terminal"};
};

TEST_F(TerminalConsoleTest, WrittenTextAppearsAndEnterAnswersALineRead) {
  start("korali-echo");
  ASSERT_TRUE(shows("uma linha vazia termina."));
  tmux("send-keys -l 'hello there'");
  ASSERT_TRUE(shows("hello there"));
  tmux("send-keys Enter");
  EXPECT_TRUE(shows("hello there\nhello there\n"));
}

TEST_F(TerminalConsoleTest, CellsTakeTheNearestColoursOfTheTerminal) {
  home_.write("Korali/Korali.ini", "[VIDEO]\nCORFUNDO=1\nCORLETRA=14\n");
  start("korali-echo");
  // Yellow text (bright yellow, 93) on blue (256-colour cube entry 21), blanks included.
  EXPECT_TRUE(shows("\x1b[93m\x1b[48;5;21mOl", true));
  EXPECT_TRUE(shows("termina.      ", true));
}

TEST_F(TerminalConsoleTest, SpecialKeysArriveAsTwoBytes) {
  start("console_keycodes");
  ASSERT_TRUE(shows("keys:"));
  // Keys one at a time, so that each reaches the program as a key of its own.
  for (const char* key : {"F5", "Up", "C-IC", "S-IC", "C-F5", "BSpace", "Escape", "M-x", "F10", "C-a"}) {
    tmux(std::string("send-keys ") + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  tmux("send-keys -l 'aé'");
  // Alt+X and F10 are system keys: they give nothing.
  EXPECT_TRUE(shows("keys: 0 63 0 72 0 255 0 254 0 98 8 27 1 97 233"));
}

// In a terminal of 24 lines the view follows the rows being written: the 25th row, where
// new lines and the echo of typing appear once the screen scrolls, stays in sight.
TEST_F(TerminalConsoleTest, AShortTerminalShowsTheRowsBeingWritten) {
  start("korali-echo", 24);
  ASSERT_TRUE(shows("uma linha vazia termina."));
  for (int i = 1; i <= 26; ++i) {
    tmux("send-keys -l 'linha " + std::to_string(i) + "'");
    tmux("send-keys Enter");
  }
  tmux("send-keys -l 'digitando'");
  EXPECT_TRUE(shows("linha 26\nlinha 26\ndigitando"));
}

// Once the screen scrolls, the new bottom row is blank, not a copy of the row above.
TEST_F(TerminalConsoleTest, AScrollInAn80By24TerminalLeavesTheBottomRowBlank) {
  start("korali-echo", 24, 80);
  ASSERT_TRUE(shows("uma linha vazia termina."));
  for (int i = 1; i <= 26; ++i) {
    tmux("send-keys -l 'linha " + std::to_string(i) + "'");
    tmux("send-keys Enter");
  }
  EXPECT_TRUE(shows("linha 26\nlinha 26\n\n"));
  EXPECT_EQ(session_.pane().find("linha 26\nlinha 26\nlinha 26"), std::string::npos);
}

// A terminal reports no key releases, so the window's braille typing setting stays off here.
TEST_F(TerminalConsoleTest, BrailleTypingStaysOffInTheTerminal) {
  home_.write("Korali/Korali.ini", "[BRAILLE]\nMODO=1\n");
  start("korali-echo");
  ASSERT_TRUE(shows("uma linha vazia termina."));
  tmux("send-keys -l 'fds jk'");
  tmux("send-keys Enter");
  EXPECT_TRUE(shows("fds jk\nfds jk\n"));
}

// The terminal holds standard error back while the screen is the console's; a notice that
// sound is off is shown on the screen while the program runs.
TEST_F(TerminalConsoleTest, ANoticeThatSoundIsOffIsOnTheScreen) {
  korali::testing::ProbeRun probe(home_);
  ASSERT_TRUE(session_.start("env XDG_CONFIG_HOME=" + home_.path().string() +
                                 " KORALI_CONSOLE=terminal KORALI_AUDIO=sdl SDL_AUDIODRIVER=none " + probe.command("sound"),
                             80, 25));
  EXPECT_TRUE(shows("Som desligado: "));
}

TEST_F(TerminalConsoleTest, InterruptEndsTheProgram) {
  start("console_keycodes");
  ASSERT_TRUE(shows("keys:"));
  tmux("send-keys C-c");
  EXPECT_TRUE(shows("exit=0"));
}

}  // namespace
