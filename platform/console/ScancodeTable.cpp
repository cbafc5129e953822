/*
 * Maps SDL scancodes to Windows virtual-key codes by array lookup. buildTable fills the array
 * once, during static initialization, and virtualKeyForScancode only reads it after that, checking
 * the range first.
 */
#include "platform/console/ScancodeTable.h"

#include <SDL_scancode.h>

#include <array>

#include "platform/console/VirtualKeys.h"

namespace korali::platform {
namespace {

std::array<std::uint8_t, SDL_NUM_SCANCODES> buildTable() {
  // The braces zero every entry, so a scancode not assigned below yields 0, the value for no code.
  std::array<std::uint8_t, SDL_NUM_SCANCODES> t{};
  // SDL numbers the letters A to Z in sequence, as virtual-key codes do, so offset 2 gives 'C' on
  // both sides.
  for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = static_cast<std::uint8_t>('A' + i);
  for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_1 + i] = static_cast<std::uint8_t>('1' + i);
  // SDL places 0 after 9 while the virtual-key codes place it before 1, so zero can't be part of
  // the loop. The keypad digits below are split for the same reason.
  t[SDL_SCANCODE_0] = '0';
  for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<std::uint8_t>(kVkF1 + i);
  for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_KP_1 + i] = static_cast<std::uint8_t>(kVkNumpad0 + 1 + i);
  t[SDL_SCANCODE_KP_0] = kVkNumpad0;
  const std::pair<SDL_Scancode, std::uint8_t> keys[] = {
      {SDL_SCANCODE_RETURN, kVkReturn},       {SDL_SCANCODE_KP_ENTER, kVkReturn},
      {SDL_SCANCODE_ESCAPE, kVkEscape},       {SDL_SCANCODE_BACKSPACE, kVkBack},
      {SDL_SCANCODE_TAB, kVkTab},             {SDL_SCANCODE_SPACE, kVkSpace},
      {SDL_SCANCODE_MINUS, kVkOemMinus},     {SDL_SCANCODE_EQUALS, kVkOemPlus},
      {SDL_SCANCODE_LEFTBRACKET, kVkOem4},   {SDL_SCANCODE_RIGHTBRACKET, kVkOem6},
      {SDL_SCANCODE_BACKSLASH, kVkOem5},     {SDL_SCANCODE_NONUSHASH, kVkOem5},
      {SDL_SCANCODE_SEMICOLON, kVkOem1},     {SDL_SCANCODE_APOSTROPHE, kVkOem7},
      {SDL_SCANCODE_GRAVE, kVkOem3},         {SDL_SCANCODE_COMMA, kVkOemComma},
      {SDL_SCANCODE_PERIOD, kVkOemPeriod},   {SDL_SCANCODE_SLASH, kVkOem2},
      {SDL_SCANCODE_NONUSBACKSLASH, kVkOem102}, {SDL_SCANCODE_CAPSLOCK, kVkCapital},
      {SDL_SCANCODE_SCROLLLOCK, kVkScroll},   {SDL_SCANCODE_PAUSE, kVkPause},
      {SDL_SCANCODE_INSERT, kVkInsert},       {SDL_SCANCODE_DELETE, kVkDelete},
      {SDL_SCANCODE_HOME, kVkHome},           {SDL_SCANCODE_END, kVkEnd},
      {SDL_SCANCODE_PAGEUP, kVkPrior},        {SDL_SCANCODE_PAGEDOWN, kVkNext},
      {SDL_SCANCODE_LEFT, kVkLeft},           {SDL_SCANCODE_RIGHT, kVkRight},
      {SDL_SCANCODE_UP, kVkUp},               {SDL_SCANCODE_DOWN, kVkDown},
      {SDL_SCANCODE_NUMLOCKCLEAR, kVkNumLock}, {SDL_SCANCODE_KP_DIVIDE, kVkDivide},
      {SDL_SCANCODE_KP_MULTIPLY, kVkMultiply}, {SDL_SCANCODE_KP_MINUS, kVkSubtract},
      {SDL_SCANCODE_KP_PLUS, kVkAdd},         {SDL_SCANCODE_KP_PERIOD, kVkDecimal},
      {SDL_SCANCODE_LCTRL, kVkControl},       {SDL_SCANCODE_RCTRL, kVkControl},
      {SDL_SCANCODE_LSHIFT, kVkShift},        {SDL_SCANCODE_RSHIFT, kVkShift},
      {SDL_SCANCODE_LALT, kVkMenu},           {SDL_SCANCODE_RALT, kVkMenu},
  };
  // Several scancodes may share one code: left and right Shift both become kVkShift, so callers
  // can't tell the sides apart.
  for (auto [scancode, key] : keys) t[scancode] = key;
  return t;
}

const std::array<std::uint8_t, SDL_NUM_SCANCODES> kTable = buildTable();

}  // namespace

std::uint8_t virtualKeyForScancode(int scancode) {
  // The check has to come before the cast, which would turn a negative scancode into a huge index.
  // SDL_NUM_SCANCODES is itself one past the last entry.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  return kTable[static_cast<std::size_t>(scancode)];
}

}  // namespace korali::platform
