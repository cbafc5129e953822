/*
 * Drives the headless console inside the test process, feeding it scripted keys, stream output and
 * posted window messages, then checks the returned text, the screen, the cursor and the title. The
 * fixture resets the console only after a test, so one that needs a blank screen midway resets it
 * itself. Cases that end the program run in a child process, whose exit code and standard error
 * are the evidence.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "platform/console/VirtualKeys.h"
#include "platform/system/Notices.h"
#include "platform/system/Text.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/support/Environment.h"

namespace korali::console {
namespace {

using namespace platform;

class ConsoleWindowTest : public ConsoleTest {
 protected:
  // The length that readLine returns sets the size of the string, so the line end it stores is
  // compared too.
  static std::string lineRead(std::string_view script) {
    testing::scriptKeys(script);
    char buffer[128];
    const int length = readLine(buffer, sizeof buffer);
    return std::string(buffer, static_cast<std::size_t>(length));
  }
};

TEST_F(ConsoleWindowTest, ReadLineEditsAndEchoes) {
  struct Case {
    const char* script;
    std::string line;
  };
  const Case cases[] = {
      {"hello\n", "hello\r\n"},
      {"{BS}ab{BS}c\n", "ac\r\n"},            // backspace at the start does nothing
      {"a{Left}b\n", "aKb\r\n"},              // an arrow key's second byte is text
      {"a{Ctrl+Enter}{Esc}\tb\n", "ab\r\n"},  // other control bytes are ignored
      {"\n", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    testing::resetConsole();
    EXPECT_EQ(lineRead(c.script), c.line);
    const std::string typed = c.line.substr(0, c.line.size() - 2);
    // One column more than the text is compared: after "{BS}ab{BS}c" row 0 must start with "ac ",
    // so an erased character left on the screen fails.
    EXPECT_EQ(testing::screenRow(0).substr(0, typed.size() + 1), typed + " ");
    EXPECT_EQ(testing::cursorRow(), 1);
    EXPECT_EQ(testing::cursorColumn(), 0);
  }
}

TEST_F(ConsoleWindowTest, ALineHoldsAtMost126TypedCharacters) {
  const std::string typed(130, 'x');
  // The 128-byte buffer keeps two bytes for CR LF, which leaves 126; the last four of the 130
  // typed are dropped.
  EXPECT_EQ(lineRead(typed + "\n"), std::string(126, 'x') + "\r\n");
  // A backspace makes room again.
  testing::resetConsole();
  // "y" and "z" find the line full, the backspace takes the 126th "x", and "w" fills its place.
  EXPECT_EQ(lineRead(std::string(126, 'x') + "yz{BS}w\n"), std::string(125, 'x') + "w\r\n");
}

TEST_F(ConsoleWindowTest, StandardStreamsAreTheConsole) {
  consoleStart();
  std::cout << "Rede " << 42;
  EXPECT_EQ(testing::screenRow(0).substr(0, 8), "Rede 42 ");
  testing::typeKeys("sim\nnao\n");
  std::string first, second;
  std::getline(std::cin, first);
  std::getline(std::cin, second);
  EXPECT_EQ(first, "sim");
  EXPECT_EQ(second, "nao");
  std::cout << std::string(300, 'y');
  // The two answers end rows 0 and 1, so the 300 characters start on row 2: they fill rows 2 to 4
  // and 60 columns of row 5.
  EXPECT_EQ(testing::screenRow(4), std::string(80, 'y'));
  consoleStop();
  EXPECT_NE(std::cout.rdbuf(), nullptr);
}

TEST_F(ConsoleWindowTest, AProgramThatNeverWritesOrReadsKeysShowsNoWindow) {
  sleepAndPump(1);
  pumpWindowMessages();
  EXPECT_EQ(consoleWindow(), 0u);
  EXPECT_TRUE(testing::screenText().empty());
}

TEST_F(ConsoleWindowTest, WakeUpMessagesAddNoKey) {
  ensureConsoleWindow();
  postToConsole(1123);
  postToConsole(2980);
  waitMessage();  // returns: the posts woke it
  EXPECT_FALSE(keyPressed());
}

// The handler is a plain function without a context argument, so it leaves what it received in
// these globals.
std::uintptr_t doneParameter = 0;
std::intptr_t doneTag = 0;
void recordDone(WindowHandle, std::uintptr_t wParam, std::intptr_t lParam) {
  doneParameter = wParam;
  doneTag = lParam;
}

TEST_F(ConsoleWindowTest, BufferDoneNoticesGoToTheInstalledHandler) {
  ensureConsoleWindow();
  setWaveDoneHandler(recordDone);
  testing::post(kMmWomDone, 5, 7);
  pumpWindowMessages();
  EXPECT_EQ(doneParameter, 5u);
  EXPECT_EQ(doneTag, 7);
  setWaveDoneHandler(nullptr);
  // Values unlike the first pair: a handler still called after its removal would overwrite the 5.
  testing::post(kMmWomDone, 6, 8);
  pumpMessages();
  EXPECT_EQ(doneParameter, 5u);
}

// The front door starts and stops the modules once per speech session; the window stays.
TEST_F(ConsoleWindowTest, ASecondStartKeepsTheWindowThatTakesBufferDoneNotices) {
  consoleStart();
  ensureConsoleWindow();
  const WindowHandle first = consoleWindow();
  consoleStop();
  consoleStart();
  EXPECT_EQ(consoleWindow(), first);
  setWaveDoneHandler(recordDone);
  postMessage(Message{consoleWindow(), kMmWomDone, 9, 11});
  pumpMessages();
  // No other test posts 11, so a value left over from an earlier one cannot pass.
  EXPECT_EQ(doneTag, 11);
  setWaveDoneHandler(nullptr);
  consoleStop();
}

TEST_F(ConsoleWindowTest, AMessageBoxIsAPrintedLineOnTheHeadlessConsole) {
  ::testing::internal::CaptureStdout();
  showMessageBox(platform::cp1252("Arquivo não encontrado").c_str(), "Prosodia");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Prosodia: Arquivo não encontrado\n");
}

// A network's name is outside text: its control bytes must not reach the user's terminal.
TEST_F(ConsoleWindowTest, TheHeadlessConsoleWritesNoControlBytesButLineEnds) {
  std::string text = "Rede ";
  for (int byte = 0; byte < 32; ++byte) {
    if (byte != 10 && byte != 13) text.push_back(static_cast<char>(byte));
  }
  text += "\x7F\x1B]0;x\x07\x1B[2J fim\r\n";
  ::testing::internal::CaptureStdout();
  writeText(text.data(), text.size());
  // The control bytes before "]0;x" leave a single "?"; without ESC and BEL the title and
  // clear-screen sequences are plain text, and CR LF comes out as one LF.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Rede ?]0;x[2J fim\n");
}

// A notice that sound or braille went off is a line of the screen of its own, shown at the
// first line start after it came, or before a wait for a key.
TEST_F(ConsoleWindowTest, NoticesForTheUserAreLinesOfTheScreen) {
  consoleStart();
  platform::noticeToUser("antes");  // before the window exists
  write("Rede segura");
  platform::noticeToUser("Som desligado");
  EXPECT_EQ(testing::screenText().substr(0, 18), "antes\nRede segura\n");
  // The line end completes the row, which lets the waiting sound notice take the next one.
  write("\r\n");
  write("Senha: ");
  platform::noticeToUser("Braille desligado");
  testing::scriptKeys("\n");
  readKey();
  const std::string shown = "antes\nRede segura\nSom desligado\nSenha:\nBraille desligado\n\n";
  EXPECT_EQ(testing::screenText().substr(0, shown.size()), shown);
  consoleStop();
  platform::noticeToUser("depois");  // the console is no longer the sink
  EXPECT_EQ(testing::screenText().find("depois"), std::string::npos);
}

using ConsoleWindowDeathTest = ConsoleWindowTest;

TEST_F(ConsoleWindowDeathTest, ClosingOrQuittingEndsTheProgramAtOnce) {
  // The threadsafe style starts the test program anew for the child instead of continuing from a
  // bare fork, which would copy locks but not the threads holding them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In each case abort is reached only if the console failed to end the program, and its signal
  // does not match ExitedWithCode(0).
  EXPECT_EXIT(
      {
        testing::post(kWmClose);
        readKey();
        std::abort();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        testing::typeKeys("{Alt+F4}");
        pumpMessages();
        std::abort();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        testing::typeKeys("{Break}");
        pumpMessages();
        std::abort();
      },
      ::testing::ExitedWithCode(0), "");
  // The program ends with 0 although the quit message carries 3.
  EXPECT_EXIT(
      {
        ensureConsoleWindow();
        postQuitMessage(3);
        sleepAndPump(0);
        std::abort();
      },
      ::testing::ExitedWithCode(0), "");
}

// EXPECT_EXIT matches its pattern against the child's standard error, so the title is printed
// there.
void reportTitle() { std::fprintf(stderr, "title=%s\n", testing::windowTitle().c_str()); }

TEST_F(ConsoleWindowDeathTest, TheExitStepMarksTheWindowAsFinished) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(reportTitle);  // runs after the console's exit step
        consoleStart();
        std::cout << "fim";
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "title=Programa terminado");
}

}  // namespace
}  // namespace korali::console
