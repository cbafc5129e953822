// The terminal console driven through tmux: what the pane shows and what keys give.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/TempFolder.h"

namespace {

class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    socket_ = "korali-console-" + std::to_string(getpid());
    ASSERT_TRUE(home_.created());
  }

  void TearDown() override {
    tmux("kill-server");
  }

  int tmux(const std::string& arguments) {
    return system(("tmux -L " + socket_ + " " + arguments + " >/dev/null 2>&1").c_str());
  }

  // The pane shows the program's exit code when it ends.
  void start(const std::string& program, int lines = 30) {
    const std::string command = "env XDG_CONFIG_HOME=" + home_.path().string() +
                                " KORALI_CONSOLE=terminal KORALI_AUDIO=null " + std::getenv("KORALI_BIN_DIR") + "/" +
                                program + "; echo exit=$?; sleep 30";
    ASSERT_EQ(tmux("-f /dev/null new-session -d -x 100 -y " + std::to_string(lines) + " '" + command + "'"), 0);
  }

  // The pane's text; with escapes, also its colours as tmux writes them.
  std::string pane(bool escapes = false) {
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
  ::testing::AssertionResult shows(const std::string& expected, bool escapes = false) {
    std::string seen;
    for (int attempt = 0; attempt < 200; ++attempt) {
      seen = pane(escapes);
      if (seen.find(expected) != std::string::npos) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ::testing::AssertionFailure() << "the pane never showed \"" << expected << "\":\n" << seen;
  }

  std::string socket_;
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

// A terminal reports no key releases, so the window's braille typing setting stays off here.
TEST_F(TerminalConsoleTest, BrailleTypingStaysOffInTheTerminal) {
  home_.write("Korali/Korali.ini", "[BRAILLE]\nMODO=1\n");
  start("korali-echo");
  ASSERT_TRUE(shows("uma linha vazia termina."));
  tmux("send-keys -l 'fds jk'");
  tmux("send-keys Enter");
  EXPECT_TRUE(shows("fds jk\nfds jk\n"));
}

TEST_F(TerminalConsoleTest, InterruptEndsTheProgram) {
  start("console_keycodes");
  ASSERT_TRUE(shows("keys:"));
  tmux("send-keys C-c");
  EXPECT_TRUE(shows("exit=0"));
}

}  // namespace
