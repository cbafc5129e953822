/*
 * Opens its own connection to the display and sends the window a WM_PROTOCOLS message that carries
 * WM_DELETE_WINDOW; when the display does not open, it returns and nothing is sent.
 */
#include "tests/console/CloseButton.h"

#include <X11/Xlib.h>

namespace korali::testing {

void pressCloseButton(const std::string& display, unsigned long window) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &e);
  XFlush(x);
  XCloseDisplay(x);
}

}  // namespace korali::testing
