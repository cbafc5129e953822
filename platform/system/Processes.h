// The running processes, by executable name. Any thread.
#pragma once

#include <string_view>

namespace korali::platform {

// True when a running process has the executable name: the file-name part of its path,
// or its whole path, equals name with ASCII letters compared without case; "X.exe" and
// "X" count as the same name. Processes of other users count too.
bool isProcessRunning(std::string_view name);

}  // namespace korali::platform
