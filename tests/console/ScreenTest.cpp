/*
 * Writes text to the console and checks the resulting 80 by 25 screen: its rows, cursor,
 * attributes, beeps, window title and the lines sent to the braille link. Expected rows are padded
 * to the full width, because a screen row always compares as 80 characters. The fake braille link
 * keeps its state outside the fixture, so it is put back after each test.
 */
#include <gtest/gtest.h>

#include "console/ConsoleTesting.h"
#include "platform/audio/AudioTesting.h"
#include "platform/console/ConsoleBackend.h"
#include "platform/system/Paths.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/console/FakeBrailleClient.h"

namespace korali::console {
namespace {

using testing::screenRow;

class ScreenTest : public ConsoleTest {
 protected:
  void TearDown() override {
    korali::testing::setBrailleLinkUp(false);
    korali::testing::clearBrailleLines();
    ConsoleTest::TearDown();
  }
};

// The text may have at most 80 characters: the subtraction is unsigned, and a longer text would
// ask for a huge string.
std::string row(std::string text) { return text + std::string(80 - text.size(), ' '); }

TEST_F(ScreenTest, EightyCharactersAndALineEndMakeOneRowAndThe81stWraps) {
  // The wrap waits for the 81st character. If the 80th moved the cursor down at once, the line end
  // would leave row 1 empty and put b in row 2.
  write(std::string(80, 'a') + "\r\n" + "b");
  EXPECT_EQ(screenRow(0), std::string(80, 'a'));
  EXPECT_EQ(screenRow(1), row("b"));
  EXPECT_EQ(testing::cursorRow(), 1);

  write("\r\n" + std::string(81, 'c'));
  EXPECT_EQ(screenRow(2), std::string(80, 'c'));
  EXPECT_EQ(screenRow(3), row("c"));
  EXPECT_EQ(testing::cursorColumn(), 1);
}

TEST_F(ScreenTest, ControlBytes) {
  struct Case {
    const char* name;
    std::string written;
    std::string shown;
    int column;
  };
  const Case cases[] = {
      {"carriage return overwrites", "hello\rHE", "HEllo", 2},
      {"backspace blanks the cell before", "abc\b", "ab", 2},
      {"backspace at column 0 does nothing", "\b\bx", "x", 1},
      {"backspace does not go to the row above", std::string(80, 'z') + "\b", std::string(79, 'z'), 79},
      {"tab is ignored", "a\tb", "ab", 2},
      {"other controls are ignored", std::string("a\x01\x0b\x0c\x1b\x1f", 6) + "b", "ab", 2},
      {"bell writes nothing", "a\ab", "ab", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::resetConsole();
    write(c.written);
    EXPECT_EQ(screenRow(0), row(c.shown));
    EXPECT_EQ(testing::cursorColumn(), c.column);
    EXPECT_EQ(testing::cursorRow(), 0);
  }
}

TEST_F(ScreenTest, BellBeeps) {
  write("\a\a");
  EXPECT_EQ(platform::testing::audioEvents(platform::testing::AudioCall::Bell).size(), 2u);
}

TEST_F(ScreenTest, The26thLineScrollsUpAndTheNewRowHasTheTextAttribute) {
  writeSettings("[VIDEO]\nCORFUNDO=1\nCORLETRA=14\n");
  for (int i = 0; i < 25; ++i) write("line " + std::to_string(i) + "\r\n");
  EXPECT_EQ(screenRow(0), row("line 1"));
  EXPECT_EQ(screenRow(23), row("line 24"));
  EXPECT_EQ(screenRow(24), row(""));
  EXPECT_EQ(testing::cursorRow(), 24);
  // The attribute holds the background in its high four bits and the text colour in the low four:
  // 1 * 16 + 14 = 0x1E.
  for (int column : {0, 40, 79}) EXPECT_EQ(testing::cellAttribute(column, 24), 0x1E);
  write("last");
  EXPECT_EQ(screenRow(24), row("last"));
}

TEST_F(ScreenTest, ChangedRowsGoToTitleAndBrailleOnlyWhileTheLinkIsUp) {
  write("  Rede segura  \r\n");
  EXPECT_EQ(testing::windowTitle(), platform::executablePath().substr(0, 79));
  EXPECT_TRUE(korali::testing::brailleLines().empty());

  korali::testing::setBrailleLinkUp(true);
  write("  Rede segura  \r\n");
  // The title gets the row without its outer blanks, while the braille line keeps the leading
  // blanks and the full 80 characters.
  EXPECT_EQ(testing::windowTitle(), "Rede segura");
  ASSERT_EQ(korali::testing::brailleLines().size(), 1u);
  EXPECT_EQ(korali::testing::brailleLines()[0], row("  Rede segura"));

  // A repaint draws again but sends nothing.
  testing::post(platform::kWmPaint);
  platform::invalidateWindow();
  pumpMessages();
  EXPECT_EQ(korali::testing::brailleLines().size(), 1u);
}

TEST_F(ScreenTest, TitleIsTheProgramPath) {
  write("x");
  EXPECT_EQ(testing::windowTitle(), platform::executablePath().substr(0, 79));
}

}  // namespace
}  // namespace korali::console
