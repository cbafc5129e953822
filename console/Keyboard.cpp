/*
 * Turns key, character, release and mouse messages into bytes in one fixed queue, which takeKey
 * empties from the front. Plain characters take one byte; special and Alt keys take two, a 0 and
 * then a code. In braille typing (mode 1 or 2) keyDown gathers the dot keys into a chord,
 * character drops the letters those same keys produce, and keyUp queues one character when the
 * last key is let go. All state is file-level and unlocked, so it belongs to one thread.
 */
#include "console/Keyboard.h"

#include <array>

#include "console/Console.h"
#include "console/ConsoleWindow.h"
#include "console/Tones.h"
#include "platform/console/ConsoleBackend.h"
#include "platform/console/KeyEvents.h"
#include "platform/console/VirtualKeys.h"

namespace korali::console {
namespace {

using namespace platform;

// Means "queue nothing"; the value is free for this because kDotTable does not contain it.
constexpr std::uint8_t kNoCharacter = 254;

struct SpecialKey {
  std::uint8_t virtualKey, code, ctrlCode;
};

// F5 (0x74) queues 0, 63, or 0, 98 with Ctrl. Insert with Shift has a code of its own in keyDown.
constexpr SpecialKey kSpecialKeys[] = {
    {0x70, 59, 94},  {0x71, 60, 95},  {0x72, 61, 96},  {0x73, 62, 97},   {0x74, 63, 98},
    {0x75, 64, 99},  {0x76, 65, 100}, {0x77, 66, 101}, {0x78, 67, 102},  {0x79, 68, 103},
    {0x7A, 69, 104}, {0x7B, 70, 105}, {0x2D, 82, 255}, {0x2E, 83, 83},   {0x24, 71, 119},
    {0x23, 79, 117}, {0x21, 73, 132}, {0x22, 81, 118}, {0x26, 72, 113},  {0x28, 80, 114},
    {0x25, 75, 115}, {0x27, 77, 116},
};

// The PC keyboard scan codes of the letters A to Z, and the codes of the digits 0 to 9.
constexpr std::uint8_t kAltLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr std::uint8_t kAltDigits[10] = {129, 120, 121, 122, 123, 124, 125, 126, 127, 128};

// Dot pattern (dot 1 = 1 ... dot 6 = 32) -> character, code page 1252.
constexpr unsigned char kDotTable[64] = {
    ' ',  'a',  ',',  'b',  '\'', 'k',  ';',  'l',   // 0
    '^',  'c',  'i',  'f',  0xED, 'm',  's',  'p',   // 8
    '~',  'e',  ':',  'h',  '*',  'o',  '!',  'r',   // 16
    0xAC, 'd',  'j',  'g',  0xE3, 'n',  't',  'q',   // 24
    0xFD, 0xE2, '?',  0xEA, '-',  'u',  '"',  'v',   // 32
    '{',  0xEE, 0xF5, 0xE0, 0xF3, 'x',  0xE8, 0xE7,  // 40
    '$',  0xFB, 0xFF, 0xFC, '}',  'z',  '=',  0xE1,  // 48
    '_',  0xF4, 'w',  0xEF, '#',  'y',  0xFA, 0xE9,  // 56
};

// Sits just above the six dot bits, so a chord of 64 or more includes the space bar.
constexpr std::uint8_t kSpaceBit = 64;

std::array<std::uint8_t, kKeyQueueSize> keyQueue{};
int count = 0;

int mode = 0;
// chord collects every dot pressed since the chord began, while held has only those still down;
// keys may therefore be released one by one without losing dots.
std::uint8_t chord = 0;
std::uint8_t held = 0;
bool capitalNext = false;
bool capsLock = false;
bool numberMode = false;
bool ignoreNextClick = false;

void append(std::uint8_t byte) { keyQueue[count++] = byte; }

void queueKey(std::uint8_t byte) {
  if (count < kKeyQueueSize) append(byte);
  postToConsole(kWmNotify);
}

std::uint8_t chordBit(std::uint8_t virtualKey) {
  switch (virtualKey) {
    case 'F': return 1;
    case 'D': return 2;
    case 'S': return 4;
    case 'J': return 8;
    case 'K': return 16;
    case 'L': return 32;
    case kVkSpace: return kSpaceBit;
    default: return 0;
  }
}

bool isLetterKey(std::uint8_t virtualKey) { return virtualKey >= 'A' && virtualKey <= 'Z'; }

void clearSigns() { capitalNext = capsLock = numberMode = false; }

// Applies the signs of mode 2. After '#', 'a' to 'j' become '1' to '9' and '0' until '~', which is
// itself passed on. One '{' capitalizes the next letter; a second one straight after it sets
// capsLock, which stays until clearSigns. Digits are converted before capitals, so number mode
// wins over both.
std::uint8_t applyBrailleSigns(std::uint8_t c) {
  if (c == '\'') c = '.';
  else if (c == 0xFB) c = '@';
  if (numberMode) {
    if (c >= 'a' && c <= 'i') c = static_cast<std::uint8_t>('1' + (c - 'a'));
    else if (c == 'j') c = '0';
    else if (c == '~') numberMode = false;
  }
  if ((capitalNext || capsLock) && c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
  if (c == '#') {
    numberMode = true;
    return kNoCharacter;
  }
  if (c == '{') {
    if (capitalNext) capsLock = true;
    capitalNext = true;
    return kNoCharacter;
  }
  capitalNext = false;
  return c;
}

bool altCode(std::uint8_t virtualKey, std::uint8_t& code) {
  if (virtualKey >= '0' && virtualKey <= '9') code = kAltDigits[virtualKey - '0'];
  else if (isLetterKey(virtualKey)) code = kAltLetters[virtualKey - 'A'];
  else return false;
  return true;
}

}  // namespace

void keyDown(std::uint8_t k) {
  if (breakEnabled() && k == kVkCancel) quitProgram();
  const bool alt = platform::keyIsDown(kVkMenu);
  const bool ctrl = platform::keyIsDown(kVkControl);
  if (alt) {
    std::uint8_t code = 0;
    if (ctrl && k == kVkF12) {
      setBrailleTypingMode(0);
      return;
    }
    if (ctrl && k == kVkF11) {
      // Ctrl+Alt+F11 goes from 0 to 1 to 2 and back to 1, since the setter wraps 3; only
      // Ctrl+Alt+F12 turns braille typing off.
      setBrailleTypingMode(mode + 1);
      return;
    }
    if (altCode(k, code)) {
      // Both bytes or neither: a lone 0 would make the reader take the next key as its code.
      if (count <= kKeyQueueSize - 2) {
        append(0);
        append(code);
      }
      return;
    }
  }
  // Setting bits makes auto-repeat harmless. With Ctrl held the keys are not dots.
  if (!ctrl && mode != 0 && chordBit(k) != 0) {
    chord |= chordBit(k);
    held |= chordBit(k);
    return;
  }
  if (count > kKeyQueueSize - 2) return;
  for (const SpecialKey& key : kSpecialKeys) {
    if (key.virtualKey != k) continue;
    append(0);
    if (ctrl) append(key.ctrlCode);
    else if (k == kVkInsert && platform::keyIsDown(kVkShift)) append(254);
    else append(key.code);
    return;
  }
}

void character(std::uint8_t c) {
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  // The dot keys also arrive here as letters. In braille typing every unaccented letter and the
  // blank is dropped, while digits and punctuation still get through.
  if (mode != 0 && (c == ' ' || letter)) return;
  if (count >= kKeyQueueSize) return;
  const bool ctrl = platform::keyIsDown(kVkControl);
  if (c == 8) append(ctrl ? 127 : 8);
  else if (c == 13) append(ctrl ? 10 : 13);
  else append(c);
}

// Returns true when the release was used for a chord; on false the window procedure passes it to
// the default one.
bool keyUp(std::uint8_t k) {
  if (mode == 0) return false;
  if (platform::keyIsDown(kVkControl) || (k != kVkSpace && !isLetterKey(k))) {
    clearSigns();
    // A chord key let go with Ctrl held is up all the same: left in the held set it would
    // keep every later chord from ending until it was pressed again.
    held &= static_cast<std::uint8_t>(~chordBit(k));
    if (held == 0) chord = 0;
    return false;
  }
  held &= static_cast<std::uint8_t>(~chordBit(k));
  // The character comes with the last release: F and D give 1 + 2 = 3, which is 'b'.
  if (held != 0) return true;
  std::uint8_t c = kNoCharacter;
  // Any chord with space ends number mode and capitals. Space with F is 65; 65 & 63 is 1, the
  // letter 'a', and 'a' & 31 gives 1, which is Ctrl+A.
  if (chord >= kSpaceBit) {
    clearSigns();
    // Space with dots gives the Ctrl code of the dots' letter.
    c = chord == kSpaceBit ? ' ' : static_cast<std::uint8_t>(kDotTable[chord & 63] & 31);
  } else {
    c = kDotTable[chord];
    if (mode == 2) c = applyBrailleSigns(c);
  }
  if (c != kNoCharacter && count <= kKeyQueueSize - 1) append(c);
  chord = 0;
  return true;
}

void mouseAsKeys(std::uint32_t message, std::uintptr_t wParam) {
  if (ignoreNextClick) {
    ignoreNextClick = false;
    return;
  }
  switch (message) {
    case kWmLButtonDown: queueKey(13); break;
    case kWmRButtonDown: queueKey(27); break;
    case kWmMButtonDown:
      queueKey(0);
      queueKey(67);
      break;
    case kWmMouseWheel: {
      // The wheel movement is the signed high word: 0xFF88 is -120 and queues Down (80). One
      // message gives one arrow, however large the movement.
      const auto delta = static_cast<std::int16_t>(static_cast<std::uint16_t>(wParam >> 16));
      if (delta != 0) {
        queueKey(0);
        queueKey(delta < 0 ? 80 : 72);
      }
      break;
    }
    default: break;
  }
}

// A button already down when focus arrives is taken as the click that activated the window;
// without this it would be queued as Enter, Escape or F9.
void focusGained() {
  ignoreNextClick = platform::asyncKeyDown(kVkLButton) || platform::asyncKeyDown(kVkMButton) ||
                    platform::asyncKeyDown(kVkRButton);
}

void focusLost() { ignoreNextClick = false; }

void setBrailleTypingMode(int m) {
  if (m > 2) m = 1;
  if (!platform::backendReportsKeyReleases()) m = 0;  // chords need key releases
  if (m == 0) {
    chord = held = 0;
    clearSigns();
    // mode still has its old value here, so the tone sounds only when braille typing is really
    // being left.
    if (mode != 0) playTone(100);
  } else if (m == 1) {
    playTone(800);
    playTone(1600);
  } else {
    playTone(800);
    playTone(400);
  }
  mode = m;
}

int brailleTypingMode() { return mode; }

int queuedKeyCount() { return count; }

// Needs a non-empty queue, since --count indexes the array; readKey checks queuedKeyCount first.
std::uint8_t takeKey() {
  const std::uint8_t first = keyQueue[0];
  for (int i = 1; i < count; ++i) keyQueue[i - 1] = keyQueue[i];
  keyQueue[--count] = 0;  // a key typed (a network key's too) leaves no copy behind
  return first;
}

void discardKeys() {
  keyQueue.fill(0);
  count = 0;
}

// Sets mode directly, so unlike setBrailleTypingMode(0) it plays no tone.
void resetKeyboard() {
  count = 0;
  mode = 0;
  chord = held = 0;
  clearSigns();
  ignoreNextClick = false;
}

// Built from a range, so the 0 bytes that start special keys are kept.
std::string queuedKeys() { return std::string(keyQueue.begin(), keyQueue.begin() + count); }

}  // namespace korali::console
