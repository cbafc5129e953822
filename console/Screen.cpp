/*
 * Holds the console text as two parallel grids, characters and attributes, and draws the window
 * from them. writeText feeds bytes to putByte, which changes cells and widens the span from low to
 * high; newLine and the end of writeText pass that span to drawRowSegment. repaint reaches the
 * same function with painting set, so that drawing is not begun twice and no row is mirrored.
 * Settings, font and cell size from prepareDisplay must be in place before anything is drawn, and
 * text is dropped while no screen is allocated.
 */
#include "console/Screen.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "braille/BrailleClient.h"
#include "console/Console.h"
#include "console/ConsoleNotices.h"
#include "platform/audio/Audio.h"
#include "platform/console/ConsoleBackend.h"
#include "platform/system/Text.h"

namespace korali::console {
namespace {

using platform::Rgb;

constexpr std::array<Rgb, 16> kPalette{{
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},     {142, 0, 142},   {68, 34, 34},    {192, 192, 192},
    {40, 40, 40},    {128, 128, 255}, {128, 255, 128}, {128, 255, 255},
    {255, 128, 128}, {255, 128, 255}, {255, 255, 0},   {255, 255, 255},
}};

DisplaySettings settings;
std::array<char, kColumns * kRows> screenChars{};
std::array<char, kColumns * kRows> screenAttrs{};
bool allocated = false;
// Runs from 0 to kColumns inclusive: 80 means the row is full and the wrap is still pending.
int column = 0;
int row = 0;
int low = 0;   // the part of the current row changed by the running writeText
int high = 0;
bool painting = false;

struct Cell {
  int width = 8, height = 16, ascent = 13;
};
Cell cell;
int originOffset = 0;

char* rowChars(int r) { return screenChars.data() + r * kColumns; }
char* rowAttrs(int r) { return screenAttrs.data() + r * kColumns; }

// The low four bits of an attribute select the text colour and the next four the background, which
// callers get by shifting. Attribute 0x1E thus looks up entries 14 and 1 of colourMap, whose
// values index the palette.
Rgb colour(unsigned code) {
  const std::uint8_t index = settings.colourMap[code & 15];
  return index < kPalette.size() ? kPalette[index] : Rgb{};
}

void beginDrawingUnlessPainting() {
  if (!painting) platform::beginDrawing();
}

void endDrawingUnlessPainting() {
  if (!painting) platform::endDrawing();
}

void blankRow(int r) {
  std::memset(rowChars(r), ' ', kColumns);
  std::memset(rowAttrs(r), static_cast<char>(settings.textAttribute), kColumns);
}

// What other programs may read of the window (platform::setScreenTextSource).
std::string_view wholeScreen() {
  return allocated ? std::string_view(screenChars.data(), screenChars.size()) : std::string_view();
}

void measureCell() {
  const platform::TextMetrics metrics = platform::textMetrics();
  cell.width = metrics.averageCharWidth;
  cell.height = metrics.height + metrics.externalLeading;
  cell.ascent = metrics.ascent;
}

// Fast scrolling moves the window image itself; it is skipped when the image may be
// partly hidden (another window active, or the bottom edge near the screen's end).
bool canScrollImage() {
  if (!settings.fastScrolling || !platform::isActiveWindow()) return false;
  return platform::systemMetrics().screenHeight - 32 > platform::windowRect().bottom;
}

// newLine has already drawn the changed span of the old bottom row, so the window image is current
// when it is copied. The text moves in memory first, because a repaint reads it from there.
void scrollUp() {
  row = kRows - 1;
  beginDrawingUnlessPainting();
  // Source and destination overlap by all but one row, which memmove allows and memcpy does not.
  std::memmove(rowChars(0), rowChars(1), kColumns * (kRows - 1));
  std::memmove(rowAttrs(0), rowAttrs(1), kColumns * (kRows - 1));
  blankRow(kRows - 1);
  if (canScrollImage()) {
    platform::copyArea(0, cell.height, kColumns * cell.width, (kRows - 1) * cell.height, 0, 0);
    platform::fillArea(0, (kRows - 1) * cell.height, kColumns * cell.width, cell.height,
                       colour(settings.textAttribute >> 4));
  } else {
    platform::invalidateWindow();
  }
  endDrawingUnlessPainting();
  updateWindow();
}

void putByte(unsigned char byte) {
  switch (byte) {
    case 13: column = 0; return;
    // A line feed also returns to column 0, so a lone LF and a CR LF pair end at the same place.
    case 10: newLine(); column = 0; return;
    case 7: platform::playBell(); return;
    case 8:
      if (column > 0) {
        --column;
        rowChars(row)[column] = ' ';
        rowAttrs(row)[column] = static_cast<char>(settings.textAttribute);
        low = std::min(low, column);
      }
      return;
    default: break;
  }
  // Other control codes, tab included, leave the screen and cursor unchanged.
  if (byte < 32) return;
  // The wrap waits for the next printable byte. Eighty characters followed by CR LF therefore use
  // one row; wrapping right after the 80th would leave an empty row below.
  if (column == kColumns) {
    column = 0;
    newLine();
  }
  rowChars(row)[column] = static_cast<char>(byte);
  rowAttrs(row)[column] = static_cast<char>(settings.textAttribute);
  low = std::min(low, column);
  ++column;
  high = std::max(high, column);
}

}  // namespace

void prepareDisplay() {
  const platform::SystemMetrics metrics = platform::systemMetrics();
  settings = readDisplaySettings(metrics.workWidth, metrics.workHeight);
  platform::createConsoleFont(settings.font);
  measureCell();
}

const DisplaySettings& displaySettings() { return settings; }
void setTextOriginOffset(int pixels) { originOffset = pixels; }

void allocateScreen() {
  for (int r = 0; r < kRows; ++r) blankRow(r);
  allocated = true;
  platform::setScreenTextSource(wholeScreen);
}

// Only the flag changes: the registered text source stays in place and yields an empty view from
// now on.
void freeScreen() { allocated = false; }
bool screenAllocated() { return allocated; }

void homeCursor() {
  column = 0;
  row = 0;
}

void writeText(const char* bytes, std::size_t count) {
  ensureConsoleWindow();
  if (!allocated) return;
  platform::echoOutput(bytes, count);
  // An empty span at the cursor; with no cell changed, the final draw does nothing.
  low = high = column;
  for (std::size_t i = 0; i < count; ++i) putByte(static_cast<unsigned char>(bytes[i]));
  drawRowSegment(low, high, row);
  if (!painting && atBlankLine()) showPendingNotices();
}

void newLine() {
  // The span belongs to the row being left, so it must be drawn before row moves on. The column is
  // left to the caller.
  drawRowSegment(low, high, row);
  low = high = 0;
  if (++row == kRows) scrollUp();
}

namespace {

// The row's cells from `from` to `to`, a text call for each run of one attribute.
void drawRuns(int from, int to, int r) {
  const char* chars = rowChars(r);
  const char* attrs = rowAttrs(r);
  // Each run holds at least one cell, so the loop advances. Attributes 7 7 7 1 1 give two calls,
  // for cells 0 to 2 and 3 to 4.
  for (int start = from; start < to;) {
    int end = start + 1;
    while (end < to && attrs[end] == attrs[start]) ++end;
    const auto attribute = static_cast<unsigned char>(attrs[start]);
    platform::drawText(start * cell.width + originOffset, r * cell.height, chars + start,
                       static_cast<std::size_t>(end - start), colour(attribute), colour(attribute >> 4));
    start = end;
  }
}

}  // namespace

void drawRowSegment(int from, int to, int r) {
  if (to <= from || !allocated) return;
  beginDrawingUnlessPainting();
  if (!painting) {
    keepBrailleLink();
    // The whole row is mirrored even if one cell changed, and also when the backend shows no
    // image.
    if (brailleLinkUp()) mirrorRow(r);
  }
  if (platform::backendShowsImage()) drawRuns(from, to, r);
  endDrawingUnlessPainting();
}

void mirrorRow(int r) {
  const std::string_view text(rowChars(r), kColumns);
  platform::setWindowTitle(platform::trimBlanksAndControls(text));
  if (brailleLinkUp()) sendBrailleLine(text);
}

void repaint() {
  painting = true;
  platform::beginDrawing();
  platform::PixelRect update;
  if (platform::takeUpdateRect(update) && cell.width > 0 && cell.height > 0 && platform::backendShowsImage()) {
    // Left and top round down, right and bottom round up, so partly covered cells are redrawn
    // whole. With 8-pixel cells, an update from 20 to 41 gives columns 2 up to, but not including,
    // 6.
    const int firstColumn = std::max(0, update.left / cell.width);
    const int endColumn = std::min(kColumns, (update.right + cell.width - 1) / cell.width);
    const int firstRow = std::max(0, update.top / cell.height);
    const int endRow = std::min(kRows, (update.bottom + cell.height - 1) / cell.height);
    for (int r = firstRow; r < endRow; ++r) drawRowSegment(firstColumn, endColumn, r);
  }
  platform::endDrawing();
  painting = false;
}

void updateWindow() { repaint(); }

void sizeLimits() {
  measureCell();
  const platform::SystemMetrics m = platform::systemMetrics();
  // The grid is capped at the screen size before the frame is added. The lower limit set below
  // leaves room for 16 columns and 4 rows.
  const int fullWidth = std::min(kColumns * cell.width, m.screenWidth) + 2 * m.frameWidth;
  const int fullHeight = std::min(m.captionHeight + kRows * cell.height, m.screenHeight) + 2 * m.frameHeight;
  platform::setWindowSizeLimits(2 * m.frameWidth + 16 * cell.width,
                                2 * m.frameHeight + 4 * cell.height + m.captionHeight, fullWidth,
                                fullHeight);
}

void showCaret() {
  platform::CaretPlace place;
  place.column = column;
  place.row = row;
  place.x = column * cell.width;
  if (settings.barCaret) {
    // A bar of one cell's height that ends two pixels below the baseline.
    place.width = 2;
    place.height = cell.height;
    place.y = row * cell.height + cell.ascent + 2 - cell.height;
  } else {
    place.width = cell.width;
    place.height = 2;
    place.y = row * cell.height + cell.ascent;
  }
  platform::showCaret(place);
}

void removeCaret() { platform::hideCaret(); }

int cursorColumn() { return column; }
int cursorRow() { return row; }

// The view points into the live grid, so later writes and scrolling change what it shows.
std::string_view screenCharacters(int r) {
  if (!allocated || r < 0 || r >= kRows) return {};
  return std::string_view(rowChars(r), kColumns);
}

std::string_view screenAttributes(int r) {
  if (!allocated || r < 0 || r >= kRows) return {};
  return std::string_view(rowAttrs(r), kColumns);
}

}  // namespace korali::console
