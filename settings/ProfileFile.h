// The profile-file functions: our own reader and writer of INI files (sections of
// key=value lines, ";" comments), shared with the platform's other programs.
// Paths are system paths (translated with platform::hostPath); a name without a folder
// is looked up in the Windows folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korali {

// Copies the value (blanks at both ends removed, cut to bufferSize - 1 characters) into
// out and returns its length. A missing file, section or key gives the default (also cut);
// a key present with an empty value gives "" and 0 whatever the default. Names compare
// without regard to case. A file in UTF-16 or UTF-32 gives the default, and the user is told
// once which file and why (platform/system/Notices.h: on standard error and the console).
std::size_t getPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::string& out,
                                    std::size_t bufferSize, std::string_view file);

// Replaces the key's value, or adds the key (and its section, and the file). Every other
// byte of the file stays as it was; new lines take the file's line ends (CR LF in a new
// file). The first of duplicate sections or keys is the one read and written. Fails without
// effect when the file's folder is missing, when the file cannot be read or written, or for
// names that would read back as something else (an empty key, "=" in a key, "]" in a
// section, a line break), and for a file in UTF-16 or UTF-32 (said as on reading).
// A value is one line: text from a line break on is not written. Both functions skip a
// UTF-8 byte order mark at the start of the file.
bool writePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, std::string_view file);

}  // namespace korali
