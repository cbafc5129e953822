// Where a system path leads in the Windows build (PathsWindows.cpp), as a rule of its own that
// runs anywhere, for tests. The path is already in the ANSI code page. Any thread.
#pragma once

#include <functional>
#include <string>

namespace korali::platform {

struct WindowsDrives {
  // The folder standing for a whole drive (KORALI_DRIVE_X), or empty.
  std::function<std::string(char letter)> driveFolder;
  // The path below the data root for a rest such as "\lumira\som" when the data root holds its
  // first folder, or empty.
  std::function<std::string(const std::string& rest)> shipped;
};

// "/" becomes "\". A drive "X:" whose folder is set, or the current drive's root "\" for C:,
// goes to that folder; otherwise a path on C: or the current drive's root below a folder the data
// root holds goes below the data root; every other path (relative, a UNC "\\server", another
// drive, the rest of C:) stays as it is.
std::string windowsHostPath(std::string path, const WindowsDrives& drives);

}  // namespace korali::platform
