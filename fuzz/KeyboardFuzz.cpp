// The key queue and braille typing, fed window messages in any order: pairs of bytes, the
// first choosing the message and the second its key, character or mode. The queue never
// holds more than its 64 bytes and gives back exactly what it counts.
#include <stdlib.h>

#include "console/Console.h"
#include "console/Keyboard.h"
#include "fuzz/FuzzSupport.h"
#include "platform/messages/MessageQueue.h"

namespace {

using namespace korali::console;

constexpr std::uint8_t kBreak = 0x03;  // VK_CANCEL

void startConsole() {
  static const bool started = [] {
    const char* root = korali::fuzz::scratch().path().c_str();
    for (const char* name : {"XDG_CONFIG_HOME", "HOME", "KORALI_DRIVE_C", "KORALI_WINDOWS_DIR"}) setenv(name, root, 1);
    setenv("KORALI_CONSOLE", "headless", 1);
    setenv("KORALI_AUDIO", "null", 1);
    consoleStart();
    return true;
  }();
  (void)started;
}

void apply(std::uint8_t message, std::uint8_t value) {
  using namespace korali::platform;
  switch (message % 9) {
    case 0:
      if (value != kBreak) keyDown(value);  // Ctrl+Break ends the program, as it should
      break;
    case 1: character(value); break;
    case 2: keyUp(value); break;
    case 3: mouseAsKeys(kWmLButtonDown + (value % 3) * 3, 0); break;
    case 4: mouseAsKeys(kWmMouseWheel, static_cast<std::uintptr_t>(static_cast<std::uint16_t>(value * 257)) << 16); break;
    case 5: value % 2 ? focusGained() : focusLost(); break;
    case 6: resetKeyboard(); break;  // a mode change waits for its tones
    case 7:
      if (queuedKeyCount() > 0) takeKey();
      break;
    default: discardKeys(); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  startConsole();
  resetKeyboard();
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    apply(data[i], data[i + 1]);
    const int count = queuedKeyCount();
    korali::fuzz::check(count >= 0 && count <= kKeyQueueSize, "the queue holds 0 to 64 bytes");
    korali::fuzz::check(queuedKeys().size() == static_cast<std::size_t>(count), "the queue gives what it counts");
  }
  pumpMessages();  // every queued key posts a notice to the window
  return 0;
}
