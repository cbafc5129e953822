// The configuration store: where Korali.ini lives for this user, string settings with
// path macros, defaults written back, and the legacy copy in the Windows folder.
// Main thread; every call sees the file as it is on disk (a read is kept only until the file
// changes, platform/system/Files.h), within a line said aloud as it was at the line's first read.
#pragma once

#include <string>
#include <string_view>

namespace korali {

std::string configFolder();    // without a trailing backslash
std::string configFilePath();  // configFolder() + "\Korali.ini"
std::string programFolder();   // the executable's folder

// The value with its path macros expanded: "@" alone is programFolder(); "@@\" is
// configFolder() + "\"; "@\" is KORALI / PGMKORALI (itself expanded without the "@\"
// rule; empty or beginning with "@": programFolder()). Text that a macro brings in is
// expanded again, within a bounded number of passes, so a folder that names itself ends.
std::string readSetting(std::string_view section, std::string_view key);
std::string readSettingOr(std::string_view section, std::string_view key, std::string_view defaultValue);
void writeSetting(std::string_view section, std::string_view key, std::string_view value);

void setLegacyMode(bool on);
bool legacyMode();

}  // namespace korali
