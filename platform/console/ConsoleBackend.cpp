/*
 * Forwards the console's calls to one backend's table of functions, which the first call through
 * ops() chooses and starts, and which stays until stopConsoleBackend. The window handle, title and
 * invalid flag live here, so every backend shares them. Drawing, caret and window calls do nothing
 * while the handle is 0. Invalidating sets the flag, and takeUpdateRect clears it while handing
 * out the whole client area.
 */
#include "platform/console/ConsoleBackend.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console/BackendOps.h"

namespace korali::platform {
namespace {

const BackendOps* backend = nullptr;
std::atomic<WindowHandle> window{0};  // read by the headless key reader
// Counts on across windows and failed attempts, so a handle is not given out twice in a row: after
// window 1 is destroyed the next is 2.
WindowHandle lastHandle = 0;
int windowsCreated = 0;
std::string title;
bool invalid = false;
ScreenTextSource screenTextSource = nullptr;

#ifdef _WIN32
constexpr const char* kBackendNames = "gdi or headless";

const BackendOps* namedBackend(std::string_view name) {
  if (name == "gdi") return &gdiBackend();
  if (name == "headless") return &headlessBackend();
  return nullptr;
}

// A window is always there to be had on Windows, as long as the program is built with one.
const BackendOps* usualBackend() { return gdiBackend().start() ? &gdiBackend() : nullptr; }
#else
constexpr const char* kBackendNames = "sdl, terminal or headless";

const BackendOps* namedBackend(std::string_view name) {
  if (name == "sdl") return &sdlBackend();
  if (name == "terminal") return &terminalBackend();
  if (name == "headless") return &headlessBackend();
  return nullptr;
}

// The backend returned is already started, so the caller must not start it again. The terminal
// needs both standard input and output to be terminals; with either one redirected this gives
// null, and chooseBackend falls to headless.
const BackendOps* usualBackend() {
  if (sdlDisplayAvailable() && sdlBackend().start()) return &sdlBackend();
  if (isatty(0) && isatty(1) && terminalBackend().start()) return &terminalBackend();
  return nullptr;
}
#endif

// A backend that was asked for but cannot start leaves the headless one, so the program
// still runs and its output is still seen.
const BackendOps& chooseBackend() {
  const char* named = std::getenv("KORALI_CONSOLE");
  // An unknown name and an unset variable both give null and lead to the usual backend, the first
  // with a warning. A known name that fails to start goes straight to headless, without trying the
  // others.
  const BackendOps* choice = named && *named ? namedBackend(named) : nullptr;
  if (choice) {
    if (choice->start()) return *choice;
    std::fprintf(stderr, "korali: KORALI_CONSOLE=%s cannot start here; using headless\n", named);
  } else {
    if (named && *named) std::fprintf(stderr, "korali: KORALI_CONSOLE=%s is not %s; ignored\n", named, kBackendNames);
    if (const BackendOps* usual = usualBackend()) return *usual;
  }
  headlessBackend().start();
  return headlessBackend();
}

const BackendOps& ops() {
  if (!backend) backend = &chooseBackend();
  return *backend;
}

}  // namespace

ConsoleBackendKind startConsoleBackend() { return ops().kind; }

bool backendReportsKeyReleases() { return ops().kind != ConsoleBackendKind::terminal; }
// Looks at the pointer instead of calling ops(), so asking does not start a backend; false before
// the first one is chosen.
bool backendShowsImage() { return backend && backend->kind != ConsoleBackendKind::headless; }

void stopConsoleBackend() {
  if (!backend) return;
  // Must come before the pointer is cleared: it goes through ops(), which would otherwise choose
  // and start a new backend just to destroy the window.
  destroyConsoleWindow();
  backend->stop();
  backend = nullptr;
}

WindowHandle currentWindow() { return window; }

void setScreenTextSource(ScreenTextSource source) { screenTextSource = source; }
std::string_view screenText() { return screenTextSource ? screenTextSource() : std::string_view(); }

void invalidateAndPostPaint() {
  invalid = true;
  if (window) postMessage(Message{window, kWmPaint, 0, 0});
}

SystemMetrics systemMetrics() { return ops().metrics(); }
bool createConsoleFont(const FontRequest& request) { return ops().createFont(request); }
void deleteConsoleFont() { ops().deleteFont(); }
TextMetrics textMetrics() { return ops().textMetrics(); }

// While a window exists, its handle is returned and the arguments are ignored.
WindowHandle createConsoleWindow(std::string_view windowTitle, int width, int height) {
  if (window) return window;
  title = windowTitle;
  // Set before the backend creates its window, so that currentWindow and invalidateAndPostPaint
  // already work with the handle during creation; a failure puts it back to 0.
  window = ++lastHandle;
  if (!ops().createWindow(title, width, height)) window = 0;
  else ++windowsCreated;
  // A new window starts wholly invalid, so the first takeUpdateRect succeeds.
  invalid = window != 0;
  return window;
}

int consoleWindowsCreated() { return windowsCreated; }

void showConsoleWindow(bool maximized) {
  if (window) ops().showWindow(maximized);
}

void destroyConsoleWindow() {
  if (!window) return;
  ops().destroyWindow();
  // Cleared only after the backend is done, which can still read the handle through currentWindow
  // until then.
  window = 0;
  invalid = false;
}

void setWindowTitle(std::string_view windowTitle) {
  title = windowTitle;
  if (window) ops().setTitle(title);
}

std::string windowTitle() { return title; }

void setWindowSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
  if (window) ops().setSizeLimits(minWidth, minHeight, maxWidth, maxHeight);
}

bool isActiveWindow() { return window != 0 && ops().isActive(); }
PixelRect windowRect() { return window ? ops().windowRect() : PixelRect{}; }

void beginDrawing() {
  if (window) ops().beginDrawing();
}
void endDrawing() {
  if (window) ops().endDrawing();
}
void drawText(int x, int y, const char* bytes, std::size_t count, Rgb text, Rgb background) {
  if (window) ops().drawText(x, y, bytes, count, text, background);
}
void copyArea(int x, int y, int width, int height, int toX, int toY) {
  if (window) ops().copyArea(x, y, width, height, toX, toY);
}
void fillArea(int x, int y, int width, int height, Rgb colour) {
  if (window) ops().fillArea(x, y, width, height, colour);
}

void invalidateWindow() { invalid = window != 0; }

// Each invalidation is handed out once; a second call without a new one returns false and leaves
// out untouched.
bool takeUpdateRect(PixelRect& out) {
  if (!invalid) return false;
  invalid = false;
  const SystemMetrics metrics = systemMetrics();
  const PixelRect frame = windowRect();
  // The client area from its own origin: a window 648 by 508 with frames of 4 and a caption of 20
  // gives 640 by 480.
  out = PixelRect{0, 0, frame.right - frame.left - 2 * metrics.frameWidth,
                  frame.bottom - frame.top - 2 * metrics.frameHeight - metrics.captionHeight};
  return true;
}

void showCaret(const CaretPlace& place) {
  if (window) ops().showCaret(place);
}
void hideCaret() {
  if (window) ops().hideCaret();
}

// Output that comes after the backend stopped (a program ending) starts no backend again.
void echoOutput(const char* bytes, std::size_t count) {
  if (backend) backend->echoOutput(bytes, count);
}
void messageBox(std::string_view text, std::string_view caption) { ops().messageBox(text, caption); }
bool releaseScriptedKey() { return ops().releaseScriptedKey(); }
bool consoleInputEnded() { return ops().inputEnded(); }
long windowPixel(int x, int y) { return window ? ops().pixel(x, y) : -1; }

void readClipboardText(Secret& text) {
  // Emptied first, so earlier text does not remain when the backend has no clipboard.
  text.clear();
  if (ops().clipboardText) ops().clipboardText(text);
}

}  // namespace korali::platform
