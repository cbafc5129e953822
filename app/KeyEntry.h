// A network key typed on the console: every character shown as "*" and heard as a click,
// never spoken; Backspace deletes, Esc cancels, Enter sends, Ctrl+V pastes (in the window; a
// terminal pastes by typing). The key lives only in the Secret.
// Main thread.
#pragma once

#include <string>

#include "platform/system/Secret.h"

namespace korali {

// Asks for the key of the network named `name` (code page 1252, as shown); `again` when the
// key the service had was refused. False, with `key` empty, when the user cancelled or sent
// nothing.
bool readNetworkKey(const std::string& name, bool again, platform::Secret& key);

}  // namespace korali
