// What a window manager's close button does to an X window: a WM_DELETE_WINDOW message.
// (Xlib's macros clash with GoogleTest's names, so Xlib stays in its own file.)
#pragma once

#include <string>

namespace korali::testing {

void pressCloseButton(const std::string& display, unsigned long window);

}  // namespace korali::testing
