// Windows-style paths of the settings and defaults, and the folders a Windows program asks
// the system for, on Linux.
#pragma once

#include <string>
#include <string_view>

namespace korali::platform {

// Translates a path as the system writes it into a host path: "\" becomes "/"; a drive
// "X:" (or a leading "\", the current drive C:) becomes that drive's root folder
// (KORALI_DRIVE_X if set; for C: by default the installed data root); POSIX absolute and
// relative paths stay as they are.
std::string hostPath(std::string_view systemPath);

// The installed data root: KORALI_DATA_ROOT if set, else <program folder>/../share/korali.
std::string dataRoot();

bool fileExists(std::string_view systemPath);       // a regular file (after hostPath)
bool directoryExists(std::string_view systemPath);  // a folder (after hostPath)

// The user's AppData folder: $XDG_CONFIG_HOME, else $HOME/.config; empty when neither is set.
std::string appDataFolder();

// The Windows folder: KORALI_WINDOWS_DIR, else "/etc".
std::string windowsFolder();

// The module file name: the full path of the running executable (/proc/self/exe).
std::string executablePath();

}  // namespace korali::platform
