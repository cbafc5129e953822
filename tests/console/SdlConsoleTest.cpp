// The SDL window on a private X server (Xvfb): what the cells show.
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>

#include "platform/console/ConsoleBackend.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/console/XvfbServer.h"
#include "tests/support/Environment.h"

namespace korali::console {
namespace {

// Pixels are compared as 0xRRGGBB; colours 1 and 14 in the settings show as this blue and yellow.
constexpr long kBlue = 0x0000FF;
constexpr long kYellow = 0xFFFF00;
constexpr long kBlack = 0x000000;

// One X server for the suite: the console keeps its display connection once it has one.
class SdlConsoleTest : public ConsoleTest {
 protected:
  static void SetUpTestSuite() { server_ = new korali::testing::XvfbServer("1280x1024"); }

  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ConsoleTest::SetUp();
    ASSERT_TRUE(server_->running());
    // The environment is set before any text is written, since the window opens later, inside the
    // test. SDL_VIDEODRIVER is cleared because SDL would otherwise take the driver it names
    // instead of this X display.
    korali::testing::setEnvironment("DISPLAY", server_->display());
    korali::testing::setEnvironment("KORALI_CONSOLE", "sdl");
    korali::testing::unsetEnvironment("SDL_VIDEODRIVER");
  }

  // The colours of one cell's pixels.
  static std::set<long> cellColours(int column, int row) {
    // A blank cell gives a set of exactly one colour, so tests compare it whole. A cell with a
    // letter may also hold blended edge pixels, so there they only look for the colours they need.
    std::set<long> colours;
    const int w = testing::cellWidth(), h = testing::cellHeight();
    for (int y = row * h; y < (row + 1) * h; ++y) {
      for (int x = column * w; x < (column + 1) * w; ++x) colours.insert(testing::windowPixel(x, y));
    }
    return colours;
  }

 private:
  static inline korali::testing::XvfbServer* server_ = nullptr;
};

TEST_F(SdlConsoleTest, CellsShowTheTextAndBackgroundColours) {
  writeSettings("[VIDEO]\nCORFUNDO=1\nCORLETRA=14\nFONTE=DejaVu Sans Mono\nALTURALETRA=24\nLARGURALETRA=12\n");
  write("MW\r\n\r\n  M");
  ASSERT_EQ(testing::cellWidth(), 12);
  ASSERT_GE(testing::cellHeight(), 20);
  const platform::PixelRect frame = platform::windowRect();
  EXPECT_EQ(frame.right - frame.left, 80 * testing::cellWidth());
  EXPECT_EQ(frame.bottom - frame.top, 25 * testing::cellHeight());
  for (auto [column, row] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 2}}) {
    SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
    const std::set<long> colours = cellColours(column, row);
    EXPECT_TRUE(colours.count(kYellow)) << "no pixel in the text colour";
    EXPECT_TRUE(colours.count(kBlue)) << "no pixel in the background colour";
  }
  // Blank cells of the grid take the background colour; outside the grid is black.
  EXPECT_EQ(cellColours(0, 1), std::set<long>{kBlue});
  EXPECT_EQ(cellColours(79, 24), std::set<long>{kBlue});
  // The window is exactly 80 cells wide, so x = 80 * 12 + 1 = 961 lies beyond it, where
  // windowPixel answers -1.
  EXPECT_EQ(testing::windowPixel(80 * testing::cellWidth() + 1, 5), -1);
}

TEST_F(SdlConsoleTest, OverwrittenAndBlankedCellsAreDrawnAtOnce) {
  writeSettings("[VIDEO]\nCORFUNDO=1\nCORLETRA=14\n");
  // The return goes back to column 0 and the two blanks replace the first two letters; the third
  // must stay as it was.
  write("MMMM\r  ");
  EXPECT_EQ(cellColours(0, 0), std::set<long>{kBlue});
  EXPECT_EQ(cellColours(1, 0), std::set<long>{kBlue});
  EXPECT_TRUE(cellColours(2, 0).count(kYellow));
  write("\r\nMM\b");
  EXPECT_EQ(cellColours(1, 1), std::set<long>{kBlue});
  EXPECT_TRUE(cellColours(0, 1).count(kYellow));
}

TEST_F(SdlConsoleTest, AColourMapEntryAbove15DrawsBlack) {
  // The list has 15 entries, 0 to 13 and then 99 at index 14. Text colour 14 therefore picks 99,
  // which is no colour number, and the letter is drawn black.
  writeSettings("[VIDEO]\nTABCORES=0,1,2,3,4,5,6,7,8,9,10,11,12,13,99\nCORFUNDO=1\nCORLETRA=14\n");
  write("M");
  const std::set<long> colours = cellColours(0, 0);
  EXPECT_TRUE(colours.count(kBlack));
  EXPECT_FALSE(colours.count(kYellow));
}

TEST_F(SdlConsoleTest, ScrollingKeepsTheImageInStepWithTheScreen) {
  writeSettings("[VIDEO]\nCORFUNDO=1\nCORLETRA=14\n");
  write("M\r\n");
  // The cursor starts this loop on row 1; 23 line ends take it to row 24 and the last one scrolls
  // the M out.
  for (int i = 0; i < 24; ++i) write("\r\n");
  // The M has left the window; every cell shows the background.
  EXPECT_EQ(cellColours(0, 0), std::set<long>{kBlue});
  write("M");
  EXPECT_TRUE(cellColours(0, 24).count(kYellow));
}

TEST_F(SdlConsoleTest, TheCaretInvertsItsCellUntilRemoved) {
  writeSettings("[VIDEO]\nCORFUNDO=1\nCORLETRA=14\n");
  write("M");
  const int w = testing::cellWidth();
  const platform::TextMetrics metrics = platform::textMetrics();
  // The bar is two pixels high, starting at the ascent, so the pixel at ascent + 2 is the first
  // one below it and must keep the background.
  platform::CaretPlace place{w, metrics.ascent, w, 2, 1, 0};  // an underline in cell (1, 0)
  platform::showCaret(place);
  EXPECT_EQ(testing::windowPixel(w + 1, metrics.ascent), 0xFFFF00);  // blue inverted
  EXPECT_EQ(testing::windowPixel(w + 1, metrics.ascent + 2), kBlue);
  // Hiding has to undo the inversion completely, leaving one colour in the cell.
  platform::hideCaret();
  EXPECT_EQ(cellColours(1, 0), std::set<long>{kBlue});
}

TEST_F(SdlConsoleTest, AreasAreCopiedAndFilledInPlace) {
  writeSettings("[VIDEO]\nCORFUNDO=1\nCORLETRA=14\n");
  write("\r\nM");
  const int w = testing::cellWidth(), h = testing::cellHeight();
  platform::beginDrawing();
  // Rows 1 to 24 move up over rows 0 to 23, so source and target overlap. The M goes from row 1 to
  // row 0, and blank row 2 replaces it.
  platform::copyArea(0, h, 80 * w, 24 * h, 0, 0);  // the fast scroll's move
  // The bottom row still holds its old pixels after the move; red, used nowhere else here, shows
  // that the fill reached it.
  platform::fillArea(0, 24 * h, 80 * w, h, platform::Rgb{255, 0, 0});
  platform::endDrawing();
  EXPECT_TRUE(cellColours(0, 0).count(kYellow));
  EXPECT_EQ(cellColours(0, 1), std::set<long>{kBlue});
  EXPECT_EQ(cellColours(5, 24), std::set<long>{0xFF0000});
}

// SDL turns a signal into its quit event, which the window takes as its quit message.
using SdlWindowDeathTest = ConsoleTest;

TEST_F(SdlWindowDeathTest, SignalsAreTheQuitMessage) {
  // The threadsafe style runs the test program afresh for the child, so it does not inherit SDL
  // state or threads from earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 0 proves an orderly quit: death by the signal itself would not count as an exit, and
  // if readKey returned, the abort would fail the test.
  EXPECT_EXIT(
      {
        korali::testing::setEnvironment("KORALI_CONSOLE", "sdl");
        korali::testing::setEnvironment("SDL_VIDEODRIVER", "dummy");
        ensureConsoleWindow();
        raise(SIGTERM);
        readKey();
        std::abort();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace korali::console
