// Inside the console: the key queue and everything that fills it (special keys, Alt and
// Ctrl codes, braille typing with its modes and signs, the mouse as keys). Main thread.
#pragma once

#include <cstdint>
#include <string>

namespace korali::console {

constexpr int kKeyQueueSize = 64;

// Window messages, as the window procedure hands them over.
void keyDown(std::uint8_t virtualKey);
void character(std::uint8_t c);
bool keyUp(std::uint8_t virtualKey);  // false: not taken (default processing)
void mouseAsKeys(std::uint32_t message, std::uintptr_t wParam);
void focusGained();
void focusLost();

void setBrailleTypingMode(int mode);  // sounds the tones of the change
int brailleTypingMode();

int queuedKeyCount();
std::uint8_t takeKey();  // the first queued byte; call only when one is queued
void discardKeys();
void resetKeyboard();  // empty queue, mode 0 without tones, no chord or signs (tests)
std::string queuedKeys();

}  // namespace korali::console
