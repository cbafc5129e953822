/*
 * Keeps two separate records of which keys are down and posts synthetic key and mouse messages.
 * Posting a press changes neither record: downKeys follows only when trackKeyMessage is given the
 * message, while asyncDown is set directly through setAsyncKeyDown. That way keyIsDown matches the
 * messages handled so far, not those still queued.
 */
#include "platform/console/KeyEvents.h"

#include <array>
#include <atomic>

#include "platform/console/VirtualKeys.h"

namespace korali::platform {
namespace {

std::array<bool, 256> downKeys{};                 // main thread
std::array<std::atomic<bool>, 256> asyncDown{};   // any thread

void post(WindowHandle window, std::uint32_t message, std::uintptr_t wParam) {
  postMessage(Message{window, message, wParam, 0});
}

}  // namespace

bool keyIsDown(std::uint8_t virtualKey) { return downKeys[virtualKey]; }

void trackKeyMessage(const Message& message) {
  // The cast keeps the index within the 256 entries whatever wParam holds.
  const auto key = static_cast<std::uint8_t>(message.wParam);
  switch (message.message) {
    case kWmKeyDown:
    case kWmSysKeyDown: downKeys[key] = true; break;
    case kWmKeyUp:
    case kWmSysKeyUp: downKeys[key] = false; break;
    default: break;
  }
}

bool asyncKeyDown(std::uint8_t virtualKey) { return asyncDown[virtualKey].load(); }

void setAsyncKeyDown(std::uint8_t virtualKey, bool down) { asyncDown[virtualKey].store(down); }

void resetKeyState() {
  downKeys.fill(false);
  for (auto& key : asyncDown) key.store(false);
}

void postKeyPress(WindowHandle window, std::uint8_t virtualKey, Modifiers modifiers,
                  const std::string& characters) {
  // Windows sends keys held with Alt alone, and F10, as system keys.
  const bool system = (modifiers.alt && !modifiers.ctrl) || virtualKey == kVkF10;
  const std::uint32_t down = system ? kWmSysKeyDown : kWmKeyDown;
  const std::uint32_t up = system ? kWmSysKeyUp : kWmKeyUp;
  const std::uint32_t character = system ? kWmSysChar : kWmChar;
  // Modifiers go down before the key and come up after it, so keyIsDown reports them while the
  // key's own messages are handled.
  if (modifiers.ctrl) post(window, kWmKeyDown, kVkControl);
  if (modifiers.alt) post(window, kWmSysKeyDown, kVkMenu);
  if (modifiers.shift) post(window, down, kVkShift);
  if (virtualKey != 0) post(window, down, virtualKey);
  // Without the cast a byte such as 0xE9 could be sign-extended into a huge wParam.
  for (char c : characters) post(window, character, static_cast<std::uint8_t>(c));
  if (virtualKey != 0) post(window, up, virtualKey);
  if (modifiers.shift) post(window, up, kVkShift);
  if (modifiers.alt) post(window, kWmSysKeyUp, kVkMenu);
  if (modifiers.ctrl) post(window, kWmKeyUp, kVkControl);
}

void postMouseButton(WindowHandle window, std::uint32_t message) { post(window, message, 0); }

void postMouseWheel(WindowHandle window, int delta) {
  // The step sits in the high 16 bits of wParam, as a signed number.
  const auto high = static_cast<std::uint16_t>(static_cast<std::int16_t>(delta));
  // For example, -120 becomes 0xFF88 and wParam 0xFF880000.
  post(window, kWmMouseWheel, static_cast<std::uintptr_t>(high) << 16);
}

}  // namespace korali::platform
