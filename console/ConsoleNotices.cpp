/*
 * Collects notices for the user and writes them to the console when its owner asks. The sink only
 * queues a copy of the text, so a notice raised before the screen exists waits there until
 * showPendingNotices runs with a screen.
 */
#include "console/ConsoleNotices.h"

#include <deque>
#include <string>
#include <string_view>

#include "console/Console.h"
#include "console/Screen.h"
#include "platform/system/Notices.h"

namespace korali::console {
namespace {

std::deque<std::string> pending;
bool showing = false;  // the notices' own output does not show them again

void keep(std::string_view text) { pending.emplace_back(text); }

}  // namespace

void startConsoleNotices() { platform::setNoticeSink(keep); }

void stopConsoleNotices() {
  platform::setNoticeSink(nullptr);
  pending.clear();
}

bool atBlankLine() {
  return cursorColumn() == 0 && screenCharacters(cursorRow()).find_first_not_of(' ') == std::string_view::npos;
}

void showPendingNotices() {
  if (showing || pending.empty() || !screenAllocated()) return;
  showing = true;
  // Starts a new line first, so that a notice is not joined to a half-written row.
  if (!atBlankLine()) writeText("\r\n", 2);
  while (!pending.empty()) {
    const std::string line = pending.front() + "\r\n";
    pending.pop_front();
    writeText(line.data(), line.size());
  }
  showing = false;
}

}  // namespace korali::console
