#include "console/ConsoleWindow.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "braille/BrailleClient.h"
#include "console/Console.h"
#include "console/ConsoleNotices.h"
#include "console/ConsoleStreams.h"
#include "console/Keyboard.h"
#include "console/Screen.h"
#include "platform/console/ConsoleBackend.h"
#include "platform/console/KeyEvents.h"
#include "platform/console/VirtualKeys.h"
#include "platform/system/Paths.h"
#include "platform/system/Text.h"

namespace korali::console {
namespace {

using namespace platform;

constexpr std::size_t kTitleBuffer = 80;

std::atomic<WindowHandle> window{0};  // posted to from any thread
bool created = false;
bool focused = false;
bool waiting = false;
bool breakOn = true;
bool detached = false;  // handed to the default procedure: the program is ending
// Once set, nothing brings the console back: exit steps, flushes and late output of a
// program that is ending would otherwise open a new window (or take the terminal again).
bool quitting = false;
bool started = false;
int exitCode = 0;  // set by programs that end in failure
WaveDoneHandler waveDoneHandler = nullptr;
std::string title;

std::string programTitle() {
  std::string path = executablePath();  // already code page 1252
  if (path.size() > kTitleBuffer - 1) path.resize(kTitleBuffer - 1);
  return path;
}

// What the system does with a message the console leaves alone: only Alt+F4 has an effect.
std::intptr_t defaultProcedure(WindowHandle handle, std::uint32_t message, std::uintptr_t wParam) {
  if (message == kWmSysKeyDown && wParam == kVkF4 && keyIsDown(kVkMenu)) {
    windowProcedure(handle, kWmClose, 0, 0);
  }
  return 0;
}

void dispatch(const Message& m) {
  if (m.window == 0 || m.window != window.load()) return;
  trackKeyMessage(m);
  windowProcedure(m.window, m.message, m.wParam, m.lParam);
}

void pump(WindowHandle filter) {
  Message m;
  while (peekMessage(m, filter, true)) {
    if (m.message == kWmQuit) {
      if (!quitting) quitProgram();
      continue;
    }
    dispatch(m);
  }
}

void exitStep() {
  quitting = true;
  stopConsoleNotices();
  if (created && !detached) {
    setWindowTitle(cp1252("Programa terminado"));
    breakOn = false;
    detached = true;
  }
  unbindStandardStreams();
  stopConsoleBackend();
}

}  // namespace

std::intptr_t windowProcedure(WindowHandle handle, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) {
  window.store(handle);
  if (detached) return defaultProcedure(handle, message, wParam);
  const auto key = static_cast<std::uint8_t>(wParam);
  switch (message) {
    case kWmCreate:
      created = true;
      allocateScreen();
      return 0;
    case kWmDestroy:
      freeScreen();
      homeCursor();
      postQuitMessage(0);
      created = false;
      return 0;
    case kWmSetFocus:
      focused = true;
      if (waiting) showCaret();
      focusGained();
      return 0;
    case kWmKillFocus:
      if (waiting) removeCaret();
      focused = false;
      focusLost();
      return 0;
    case kWmPaint: repaint(); return 0;
    case kWmClose: quitProgram();
    case kWmGetMinMaxInfo: sizeLimits(); return 0;
    case kWmKeyDown: keyDown(key); return 0;
    case kWmSysKeyDown:
      // Alt+F4 and the system menu keep working while the program runs.
      if (breakOn && key != kVkLeft && key != kVkRight) return defaultProcedure(handle, message, wParam);
      keyDown(key);
      return 0;
    case kWmChar: character(key); return 0;
    case kWmKeyUp: return keyUp(key) ? 0 : defaultProcedure(handle, message, wParam);
    case kWmLButtonDown:
    case kWmRButtonDown:
    case kWmMButtonDown:
    case kWmMouseWheel: mouseAsKeys(message, wParam); return 0;
    case kMmWomDone:
      if (!waveDoneHandler) return defaultProcedure(handle, message, wParam);
      waveDoneHandler(handle, wParam, lParam);
      return 0;
    default: return defaultProcedure(handle, message, wParam);
  }
}

bool breakEnabled() { return breakOn; }

void consoleStart() {
  if (started) return;
  started = true;
  // A window left from an earlier start stays the console's: its handle is where the
  // sound device's buffer-done notices are posted.
  if (!created) window.store(0);
  waveDoneHandler = nullptr;
  bindStandardStreams();
  startConsoleNotices();
  prepareBrailleLink();
  title = programTitle();
  static const bool exitStepInstalled = std::atexit(exitStep) == 0;
  (void)exitStepInstalled;
}

// A later consoleStart binds the streams again (tests start and stop the modules many times).
void consoleStop() {
  unbindStandardStreams();
  stopConsoleNotices();
  started = false;
}

WindowHandle consoleWindow() { return window.load(); }

void ensureConsoleWindow() {
  if (created || quitting) return;
  if (title.empty()) title = programTitle();
  startConsoleBackend();
  detached = false;
  prepareDisplay();
  const SystemMetrics m = systemMetrics();
  const TextMetrics font = textMetrics();
  const int width = 2 * m.frameWidth + font.averageCharWidth * kColumns;
  const int height = 2 * m.frameHeight + (font.height + font.externalLeading) * kRows + m.captionHeight;
  setTextOriginOffset(font.overhang);
  const WindowHandle handle = createConsoleWindow(title, width, height);
  if (handle == 0) return;  // tried again by the next operation that needs the window
  windowProcedure(handle, kWmGetMinMaxInfo, 0, 0);
  windowProcedure(handle, kWmCreate, 0, 0);
  showConsoleWindow(displaySettings().maximized);
  updateWindow();
  setBrailleTypingMode(displaySettings().brailleMode);
  openBrailleLink();
  showPendingNotices();  // what went off before the window came
}

void pumpMessages() { pump(0); }

void pumpWindowMessages() { pump(window.load()); }

bool keyPressed() {
  if (quitting) return queuedKeyCount() > 0;
  ensureConsoleWindow();
  pumpMessages();
  // Speech and sound waits test for keys all the time: a notice that came meanwhile is
  // shown at once, unless a line is being written.
  if (atBlankLine()) showPendingNotices();
  return queuedKeyCount() > 0;
}

std::uint8_t readKey() {
  // No key can come once the program is ending: a read in an exit step ends its line.
  if (quitting) return queuedKeyCount() > 0 ? takeKey() : 13;
  showPendingNotices();  // before the wait, which may be long
  if (queuedKeyCount() == 0) {
    waiting = true;
    if (focused) showCaret();
    for (;;) {
      // Read before pumping: keys posted before the input ended are pumped below.
      const bool inputEnded = consoleInputEnded();
      if (keyPressed()) break;
      if (inputEnded) quitProgram();  // no key can come any more
      if (!releaseScriptedKey()) waitMessage();
    }
    if (focused) removeCaret();
    waiting = false;
  }
  return takeKey();
}

bool keyWithin(std::uint16_t ms) {
  if (quitting) return queuedKeyCount() > 0;
  showPendingNotices();
  const bool inputEnded = consoleInputEnded();
  if (keyPressed()) return true;
  if (inputEnded) quitProgram();  // no key can come any more
  if (releaseScriptedKey() && keyPressed()) return true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (keyPressed()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return keyPressed();
}

void sleepAndPump(std::uint16_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  pumpMessages();
  pumpWindowMessages();
}

void quitProgram() {
  if (quitting) std::_Exit(exitCode);  // a second quit from inside an exit step
  quitting = true;
  stopConsoleNotices();
  if (created) {
    if (focused && waiting) removeCaret();
    discardKeys();
    deleteConsoleFont();
    detached = true;
    destroyConsoleWindow();
    freeScreen();  // late output has nowhere to go
    created = false;
  }
  stopConsoleBackend();  // gives the terminal back even to a program that never started the console
  std::exit(exitCode);
}

void setExitCode(int code) { exitCode = code; }

void closeWindowForTests() {
  if (created) {
    if (focused && waiting) removeCaret();
    deleteConsoleFont();
    destroyConsoleWindow();
  }
  freeScreen();
  homeCursor();
  created = focused = waiting = detached = quitting = false;
  breakOn = true;
  window.store(0);
}

void setWaveDoneHandler(WaveDoneHandler handler) { waveDoneHandler = handler; }

void postToConsole(std::uint32_t message) { postMessage(Message{window.load(), message, 0, 0}); }

void showMessageBox(const char* text, const char* caption) {
  ensureConsoleWindow();
  messageBox(text ? text : "", caption ? caption : "");
  invalidateWindow();
  updateWindow();
}

int readLine(char* buffer, int size) {
  int count = 0;
  for (;;) {
    const std::uint8_t key = readKey();
    if (key == 13) break;
    if (key == 8) {
      if (count > 0) {
        --count;
        writeText("\b", 1);
      }
    } else if (key >= 32 && count < size - 2) {
      buffer[count++] = static_cast<char>(key);
      writeText(reinterpret_cast<const char*>(&key), 1);
    }
  }
  if (size < 2) return 0;
  buffer[count] = 13;
  buffer[count + 1] = 10;
  writeText("\r", 1);
  writeText("\n", 1);
  return count + 2;
}

}  // namespace korali::console
