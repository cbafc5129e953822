// The talking console: one 80 x 25 window that shows the program's standard output and
// from which standard input is read, with the message pumps every wait of the program uses.
// Main thread only, except where a function says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/messages/MessageQueue.h"

namespace korali::console {

using platform::WindowHandle;

constexpr int kColumns = 80;
constexpr int kRows = 25;

// Module start-up and stop: binds std::cout and std::cin to the console (no window yet).
void consoleStart();
void consoleStop();

WindowHandle consoleWindow();  // 0 until the window exists

void ensureConsoleWindow();
void pumpMessages();
void pumpWindowMessages();
bool keyPressed();  // pumps, then tells whether a key is queued; never waits, never takes it
std::uint8_t readKey();
// Waits up to ms for a key, pumping, and tells whether one is queued (it is not taken). The
// headless console types its next scripted key press when such a wait begins, and ends the
// program when its input has ended, as readKey does.
bool keyWithin(std::uint16_t ms);
void sleepAndPump(std::uint16_t ms);
// Ends the program at once with the exit code set by setExitCode (0: success). From then on
// nothing opens the console again: output is dropped, key tests find no key, and a key read
// gives Enter.
[[noreturn]] void quitProgram();
void setExitCode(int code);  // the status quitProgram ends the process with (0 until set)

// The MM_WOM_DONE slot: the WAV player installs its buffer-done handler and switches it on.
using WaveDoneHandler = void (*)(WindowHandle window, std::uintptr_t wParam, std::intptr_t lParam);
void setWaveDoneHandler(WaveDoneHandler handler);  // nullptr switches the slot off

// Posts a message with wParam 0 and lParam 0 to the console window (the wake-ups 1123
// and 2980 of the speech parts). Any thread.
void postToConsole(std::uint32_t message);

// A modal message box: a box in the SDL window, a prompt in the terminal, a printed line
// in headless mode; returns once the user has acknowledged it.
void showMessageBox(const char* text, const char* caption);

void writeText(const char* bytes, std::size_t count);
int readLine(char* buffer, int size);  // fills with one line ending in CR LF; returns its length

}  // namespace korali::console
