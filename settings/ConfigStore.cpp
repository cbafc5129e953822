#include "settings/ConfigStore.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/system/Text.h"
#include "settings/ProfileFile.h"

namespace korali {
namespace {

constexpr std::string_view kFileName = "Korali.ini";
constexpr std::size_t kValueBuffer = 50000;  // with its terminating zero, as one read takes it

// Expansion passes beyond the number of "@\" the value starts with; only text inserted by
// a pass that itself holds a macro needs them, and an endless case stops here.
constexpr std::size_t kExtraPasses = 16;

bool legacy = false;

std::string windowsCopyPath() { return platform::windowsFolder() + "\\" + std::string(kFileName); }

std::string profileString(std::string_view section, std::string_view key, std::string_view file) {
  std::string value;
  getPrivateProfileString(section, key, "", value, kValueBuffer, file);
  return value;
}

std::string storedValue(std::string_view section, std::string_view key) {
  std::string value = profileString(section, key, configFilePath());
  if (value.empty() && legacy) value = profileString(section, key, kFileName);
  return value;
}

std::size_t countOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string expandMacros(std::string value, bool expandProgramMacro);

// The platform's program folder that "@\" stands for. PGMKORALI is expanded without its own
// "@\" rule: a PGMKORALI that names itself would otherwise never end.
std::string platformFolder() {
  std::string folder = expandMacros(storedValue("KORALI", "PGMKORALI"), false);
  if (folder.empty() || folder.front() == '@') folder = programFolder();
  return folder;
}

constexpr std::string_view kConfigMacro = "@@\\";
constexpr std::string_view kProgramMacro = "@\\";

// Where a macro first starts after [at, at + removed) became `inserted` bytes, given where it
// first started before. Only the edited stretch, and what follows an edited first place, is
// searched again: a value of many macros then expands in linear time.
std::size_t findAfterEdit(std::string_view value, std::string_view macro, std::size_t first, std::size_t at,
                          std::size_t removed, std::size_t inserted) {
  constexpr std::size_t none = std::string_view::npos;
  const std::size_t from = at >= macro.size() - 1 ? at - (macro.size() - 1) : 0;
  if (first != none && first < from) return first;  // wholly before the edit
  const std::size_t editEnd = at + inserted;
  const std::size_t windowEnd = std::min(value.size(), editEnd + macro.size() - 1);
  if (const std::size_t near = value.substr(from, windowEnd - from).find(macro); near != none) return from + near;
  if (first == none) return none;
  if (first >= at + removed) return first - removed + inserted;  // after the edit, moved
  return value.find(macro, editEnd);
}

std::string expandMacros(std::string value, bool expandProgramMacro) {
  // Each looked up once per value: the platform folder's lookup reads the whole settings file.
  std::optional<std::string> folder, config;
  const std::size_t maxPasses = countOf(value, kProgramMacro) + kExtraPasses;
  std::size_t configAt = value.find(kConfigMacro), programAt = value.find(kProgramMacro);
  const auto replace = [&](std::size_t at, std::size_t removed, const std::string& text) {
    value.replace(at, removed, text);
    configAt = findAfterEdit(value, kConfigMacro, configAt, at, removed, text.size());
    programAt = findAfterEdit(value, kProgramMacro, programAt, at, removed, text.size());
  };
  for (std::size_t pass = 0; pass < maxPasses; ++pass) {
    if (value == "@") return programFolder();
    if (configAt != std::string::npos) {
      if (!config) config = configFolder();
      replace(configAt, 2, *config);
    }
    if (programAt == std::string::npos) break;
    // While a "@@\" is left, its "@\" is not the program-folder macro: the next pass takes it.
    const bool configMacroLeft = configAt != std::string::npos;
    if (!configMacroLeft && !expandProgramMacro) break;
    if (!configMacroLeft) {
      if (!folder) folder = platformFolder();
      replace(programAt, 1, *folder);
    }
    if (value.size() >= kValueBuffer) break;
  }
  if (value.size() >= kValueBuffer) value.resize(kValueBuffer - 1);
  return value;
}

}  // namespace

std::string configFolder() {
  // The registry's AppData value of a Windows user; an empty one leaves "\Korali", on the
  // current drive.
  const std::string perUser = platform::appDataFolder() + "\\Korali";
  // The file's read, kept, stands for its status: the setting asked for is read from it next.
  const std::string file = perUser + "\\" + std::string(kFileName);
  if (!platform::readKeptFile(file) && !platform::fileExists(file) && platform::fileExists(windowsCopyPath())) {
    return platform::windowsFolder();
  }
  return perUser;
}

std::string configFilePath() { return configFolder() + "\\" + std::string(kFileName); }

std::string programFolder() {
  const std::string exe = platform::executablePath();
  const std::size_t cut = exe.find_last_of("\\/");
  if (cut == std::string::npos) return "";
  const bool root = cut == 0 || (cut == 2 && exe[1] == ':');
  return exe.substr(0, root ? cut + 1 : cut);
}

std::string readSetting(std::string_view section, std::string_view key) {
  return expandMacros(storedValue(section, key), true);
}

std::string readSettingOr(std::string_view section, std::string_view key, std::string_view defaultValue) {
  std::string value(platform::trimBlanksAndControls(readSetting(section, key)));
  if (!value.empty()) return value;
  writeSetting(section, key, defaultValue);
  return std::string(defaultValue);
}

void writeSetting(std::string_view section, std::string_view key, std::string_view value) {
  writePrivateProfileString(section, key, value, configFilePath());
  if (legacy && platform::fileExists(windowsCopyPath())) writePrivateProfileString(section, key, value, kFileName);
}

void setLegacyMode(bool on) { legacy = on; }

bool legacyMode() { return legacy; }

}  // namespace korali
