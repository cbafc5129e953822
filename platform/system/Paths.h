// Windows-style paths of the settings and defaults, and the folders a Windows program asks
// the system for, on Linux. Any thread. On Windows (PathsWindows.cpp) system paths are real
// paths in the ANSI code page; only the data root's top folders stand on drive C: (or the
// whole drive is KORALI_DRIVE_X's folder), and the folders come from the system itself.
//
// Two kinds of strings meet here: system paths (code page 1252, Windows-style, as the
// settings hold them) and host paths (UTF-8, as the Linux file system takes them).
// hostPath is the one edge between them.
#pragma once

#include <string>
#include <string_view>

namespace korali::platform {

// Translates a path as the system writes it into a host path: "\" becomes "/"; a drive
// "X:" (or a leading "\", the current drive C:) becomes that drive's root folder
// (KORALI_DRIVE_X if set; for C: by default the installed data root; another drive
// without its variable is /mnt/x); POSIX absolute and relative paths stay as they are.
// The text is converted from code page 1252 to UTF-8. Below a drive root, names are found
// regardless of case, as on Windows: a component that does not exist with the exact
// spelling takes the spelling of an existing entry that differs only in case. The folders
// found so are remembered for the rest of the run (the voices open a file per character),
// so a folder renamed meanwhile is not followed; file names are looked up every time.
std::string hostPath(std::string_view systemPath);

// hostPath with the file name as written, not looked up: the path hostPath gives whenever a
// file of exactly that name exists, for a caller that checks that itself (one status call
// instead of two).
std::string hostPathAsSpelled(std::string_view systemPath);

// The installed data root (a host path): KORALI_DATA_ROOT if set, else
// <program folder>/../share/korali.
std::string dataRoot();

bool fileExists(std::string_view systemPath);       // a regular file (after hostPath)
bool directoryExists(std::string_view systemPath);  // a folder (after hostPath)

// The folders below are system paths (code page 1252), ready to be joined with "\" parts.

// The user's AppData folder: $XDG_CONFIG_HOME, else $HOME/.config; empty when neither is set.
std::string appDataFolder();

// The Windows folder: KORALI_WINDOWS_DIR, else "/etc".
std::string windowsFolder();

// The module file name: the full path of the running executable (/proc/self/exe).
std::string executablePath();

}  // namespace korali::platform
