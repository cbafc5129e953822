// For tests of the console and of programs that write to it: the 80 x 25 screen, the window
// title and the key queue, keys typed in-process, and a fresh window. Main thread.
//
// Run tests with KORALI_CONSOLE=headless; call useInProcessKeys() before the window exists
// so that the headless console leaves the test's standard input alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/KeyEvents.h"

namespace korali::console::testing {

void useInProcessKeys();

// The screen as the console holds it (code page 1252); empty before the window exists.
std::string screenRow(int row);       // 80 characters
std::string screenText();             // the rows without trailing blanks, each ending in '\n'
std::uint8_t cellAttribute(int column, int row);
int cursorColumn();
int cursorRow();
std::string windowTitle();

// What the window shows, for backends that draw pixels (SDL): one pixel as 0xRRGGBB (-1
// where there is none) and the size of a character cell.
long windowPixel(int x, int y);
int cellWidth();
int cellHeight();

// Posts key messages to the console window (created first if need be), as the headless
// console does for its standard input: the same notation, e.g. "hello\n", "{F5}",
// "{Ctrl+Insert}", "{LeftClick}" (see platform/console/HeadlessInput.h). The keys arrive
// with the next pump.
void typeKeys(std::string_view script);
void pressKey(std::uint8_t virtualKey, platform::Modifiers modifiers = {},
              const std::string& characters = "");
void post(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

// The same notation typed as the headless console types its standard input: one key press
// at a time, whenever the program waits for a key (readKey, readLine, std::cin), so long
// scripts never overflow the 64-byte key queue.
void scriptKeys(std::string_view script);

std::string queuedKeys();  // what keyQueue holds, in order
int brailleTypingMode();

// Closes the window without ending the program, forgets the keys, the key state and the
// braille typing mode, and drops queued messages; the next output opens a new window that
// reads the settings again.
void resetConsole();

}  // namespace korali::console::testing
