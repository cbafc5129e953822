// How the headless console reads keys from its standard input.
//
// The input is UTF-8 text; every character is one key press typed in the window, except:
//   "\n"           Enter ("\r" is dropped, so CR LF files work too)
//   "{Name}"       a named key; Name may carry the prefixes "Ctrl+", "Alt+" and "Shift+"
//                  (any order, any case), e.g. {F5}, {Ctrl+Insert}, {Shift+Ins}, {Ctrl+Enter},
//                  {Ctrl+Alt+F11}, {Alt+X}, {Ctrl+A}.
// Names: F1..F12, Up, Down, Left, Right, Home, End, PgUp, PgDn, Insert (Ins), Delete (Del),
// Enter, Esc, Tab, Backspace (BS), Space, a letter or a digit (with a prefix), and the
// mouse and window: LeftClick, RightClick, MiddleClick, WheelUp, WheelDown, Close (the
// window's close button), Break (Ctrl+Break). Braces around anything else stay as typed, so
// "{x}" types three characters. Presses are handed to the program one at a time, whenever
// it waits for a key. When the input ends, a wait for a key ends the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/KeyEvents.h"

namespace korali::platform {

struct ScriptedInput {
  enum Kind { key, mouseButton, wheel, close } kind = key;
  std::uint8_t virtualKey = 0;   // key: 0 when the press only types characters
  Modifiers modifiers;
  std::string characters;        // key: code page 1252 bytes the press types
  std::uint32_t message = 0;     // mouseButton: the button's down message
  int delta = 0;                 // wheel
};

// Decodes the input a chunk at a time; a sequence cut between chunks waits for the rest.
class KeyScriptDecoder {
 public:
  std::vector<ScriptedInput> feed(std::string_view chunk);
  std::vector<ScriptedInput> finish();  // the input ended: what is left counts as typed

 private:
  std::string pending_;
  std::vector<ScriptedInput> decode(bool atEnd);
};

// One key press: a character typed on its own, or a key by its name as written between the
// braces (nothing for a name it does not know).
ScriptedInput typedInput(char cp1252Character);
std::optional<ScriptedInput> namedInput(std::string_view name);

// Posts what one decoded input does in the window.
void postScriptedInput(WindowHandle window, const ScriptedInput& input);

}  // namespace korali::platform
