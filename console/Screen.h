// Inside the console: the 80 x 25 screen in memory, what writing bytes to it does, and its
// drawing into the window (rows in attribute runs, scrolling, repaint, size limits, caret).
// Main thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/DisplaySettings.h"

namespace korali::console {

// Reads the display settings and creates the console font; once per window creation.
void prepareDisplay();
const DisplaySettings& displaySettings();
void setTextOriginOffset(int pixels);

void allocateScreen();  // WM_CREATE: blanks with textAttribute
void freeScreen();      // WM_DESTROY
bool screenAllocated();
void homeCursor();

void newLine();
void drawRowSegment(int from, int to, int row);
void mirrorRow(int row);
void repaint();       // WM_PAINT
void updateWindow();  // paints at once what is invalid
void sizeLimits();    // WM_GETMINMAXINFO

void showCaret();
void removeCaret();

int cursorColumn();
int cursorRow();
std::string_view screenCharacters(int row);  // the row's 80 bytes; empty without a screen
std::string_view screenAttributes(int row);

}  // namespace korali::console
