// The thread's message queue: what the console's window procedure, the pumps and the
// sound device's buffer-done notices share.
//
// Any thread may post; peeking and waiting belong to the main thread. A console backend
// that has its own event loop (SDL, the terminal) installs an EventSource so that waiting
// also wakes for its events and a post from another thread wakes its loop.
#pragma once

#include <cstdint>

namespace korali::platform {

using WindowHandle = std::uintptr_t;  // 0: no window

struct Message {
  WindowHandle window = 0;
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

// Message numbers as the console and the sound device speak them.
enum : std::uint32_t {
  kWmCreate = 0x0001,
  kWmDestroy = 0x0002,
  kWmSetFocus = 0x0007,
  kWmKillFocus = 0x0008,
  kWmPaint = 0x000F,
  kWmClose = 0x0010,
  kWmQuit = 0x0012,
  kWmGetMinMaxInfo = 0x0024,
  kWmNotify = 0x004E,
  kWmKeyDown = 0x0100,
  kWmKeyUp = 0x0101,
  kWmChar = 0x0102,
  kWmSysKeyDown = 0x0104,
  kWmSysKeyUp = 0x0105,
  kWmSysChar = 0x0106,
  kWmLButtonDown = 0x0201,
  kWmRButtonDown = 0x0204,
  kWmMButtonDown = 0x0207,
  kWmMouseWheel = 0x020A,
  kMmWomDone = 0x03BD,  // 957
};

// Hooks of a console backend's own event loop. poll turns pending backend events into
// posted messages without waiting; wait blocks up to timeoutMs for a backend event or a
// wake; wake may be called from any thread.
struct EventSource {
  void (*poll)();
  void (*wait)(int timeoutMs);
  void (*wake)();
};

void setEventSource(const EventSource* source);  // nullptr: plain queue

void postMessage(const Message& message);  // any thread
void postQuitMessage(int exitCode);        // queues WM_QUIT for no window

// Takes (remove) or looks at the first message for the filter window (0: any window;
// WM_QUIT always matches). False when none is queued. Never waits.
bool peekMessage(Message& out, WindowHandle filter, bool remove);

// Waits until a message arrives that was not there at the last peek.
void waitMessage();

// Drops every queued message (tests).
void clearMessages();

}  // namespace korali::platform
