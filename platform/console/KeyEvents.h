// Key state as the console asks for it (GetKeyState, GetAsyncKeyState), and the posting of
// whole key presses and mouse events for backends that see no separate key releases.
// Main thread, except setAsyncKeyDown and the posting functions (any thread).
#pragma once

#include <cstdint>
#include <string>

#include "platform/messages/MessageQueue.h"

namespace korali::platform {

// Down as of the last key message the pumps took from the queue (GetKeyState < 0).
bool keyIsDown(std::uint8_t virtualKey);
// The pumps call this for every message they take, before dispatching it.
void trackKeyMessage(const Message& message);
// Down right now (GetAsyncKeyState), for the mouse buttons.
bool asyncKeyDown(std::uint8_t virtualKey);
void setAsyncKeyDown(std::uint8_t virtualKey, bool down);
void resetKeyState();

struct Modifiers {
  bool shift = false, ctrl = false, alt = false;
};

// Posts a whole key press as Windows would: modifier downs, the key down (a system key with
// Alt alone and for F10), the characters it typed (code page 1252), the key up, modifier
// ups. A virtual key of 0 posts only the characters.
void postKeyPress(WindowHandle window, std::uint8_t virtualKey, Modifiers modifiers,
                  const std::string& characters);

// A mouse button press: WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN.
void postMouseButton(WindowHandle window, std::uint32_t message);
// One wheel step: positive away from the user.
void postMouseWheel(WindowHandle window, int delta);

}  // namespace korali::platform
