/*
 * Lets a test inspect and drive the console from inside the process. Queries read the screen rows,
 * the keyboard state and the backend directly. Simulated input goes through the message queue
 * instead, and the functions that post it create the window first because a message is addressed
 * to its handle.
 */
#include "console/ConsoleTesting.h"

#include "console/Console.h"
#include "console/ConsoleWindow.h"
#include "console/Keyboard.h"
#include "console/Screen.h"
#include "platform/console/ConsoleBackend.h"
#include "platform/console/HeadlessInput.h"

namespace korali::console::testing {

void useInProcessKeys() { platform::takeKeysFromStandardInput(false); }

std::string screenRow(int row) { return std::string(screenCharacters(row)); }

std::string screenText() {
  std::string text;
  for (int row = 0; row < kRows; ++row) {
    std::string line = screenRow(row);
    // In a blank row nothing is found: npos + 1 wraps to 0 and the whole row is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + '\n';
  }
  // Without a screen the loop has still gathered 25 bare newlines; the empty first row tells that
  // case from a blank screen.
  return screenCharacters(0).empty() ? std::string() : text;
}

// Gives 0 for a place outside the screen and also while there is no screen, when the row's view is
// empty.
std::uint8_t cellAttribute(int column, int row) {
  const std::string_view attributes = screenAttributes(row);
  if (column < 0 || static_cast<std::size_t>(column) >= attributes.size()) return 0;
  return static_cast<std::uint8_t>(attributes[static_cast<std::size_t>(column)]);
}

int cursorColumn() { return console::cursorColumn(); }
int cursorRow() { return console::cursorRow(); }
std::string windowTitle() { return platform::windowTitle(); }

long windowPixel(int x, int y) { return platform::windowPixel(x, y); }
int cellWidth() { return platform::textMetrics().averageCharWidth; }
int cellHeight() {
  const platform::TextMetrics metrics = platform::textMetrics();
  return metrics.height + metrics.externalLeading;
}

void typeKeys(std::string_view script) {
  ensureConsoleWindow();
  platform::KeyScriptDecoder decoder;
  auto inputs = decoder.feed(script);
  for (const auto& in : decoder.finish()) inputs.push_back(in);
  for (const platform::ScriptedInput& in : inputs) platform::postScriptedInput(consoleWindow(), in);
}

void pressKey(std::uint8_t virtualKey, platform::Modifiers modifiers, const std::string& characters) {
  ensureConsoleWindow();
  platform::postKeyPress(consoleWindow(), virtualKey, modifiers, characters);
}

void post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  ensureConsoleWindow();
  platform::postMessage(platform::Message{consoleWindow(), message, wParam, lParam});
}

void scriptKeys(std::string_view script) { platform::scriptKeys(script); }

std::string queuedKeys() { return console::queuedKeys(); }
int brailleTypingMode() { return console::brailleTypingMode(); }

// The window is closed while its backend still runs. Messages are cleared last: a WM_QUIT left in
// the queue would make the next pump end the program.
void resetConsole() {
  closeWindowForTests();
  platform::stopConsoleBackend();
  resetKeyboard();
  platform::resetKeyState();
  platform::clearMessages();
}

}  // namespace korali::console::testing
