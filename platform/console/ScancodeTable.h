// The one table from SDL scancodes (USB HID usage numbers, so the physical key) to Windows
// virtual-key codes. Physical keys keep the braille chord keys on the home row whatever the
// layout.
#pragma once

#include <cstdint>

namespace korali::platform {

std::uint8_t virtualKeyForScancode(int scancode);  // 0: a key the console has no code for

}  // namespace korali::platform
