// Inside the console: the window procedure and the window's flags, for the screen and the
// keyboard. Main thread.
#pragma once

#include <cstdint>

#include "platform/messages/MessageQueue.h"

namespace korali::console {

// Handles one message as the window's procedure does (also for messages "sent" directly).
std::intptr_t windowProcedure(platform::WindowHandle window, std::uint32_t message,
                              std::uintptr_t wParam, std::intptr_t lParam);

bool breakEnabled();

// Closes the window without ending the program (tests).
void closeWindowForTests();

}  // namespace korali::console
