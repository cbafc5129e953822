#include "speech/ConfigStore.h"

#include <optional>

#include "platform/system/Paths.h"
#include "platform/system/Text.h"
#include "speech/ProfileFile.h"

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

std::string expandMacros(std::string value, bool expandProgramMacro) {
  // Looked up once per value: each lookup reads and parses the whole settings file.
  std::optional<std::string> folder;
  const std::size_t maxPasses = countOf(value, "@\\") + kExtraPasses;
  for (std::size_t pass = 0; pass < maxPasses; ++pass) {
    if (value == "@") return programFolder();
    if (const std::size_t at = value.find("@@\\"); at != std::string::npos) {
      value.replace(at, 2, configFolder());
    }
    const std::size_t at = value.find("@\\");
    if (at == std::string::npos) break;
    // While a "@@\" is left, its "@\" is not the program-folder macro: the next pass takes it.
    const bool configMacroLeft = value.find("@@\\") != std::string::npos;
    if (!configMacroLeft && !expandProgramMacro) break;
    if (!configMacroLeft) {
      if (!folder) folder = platformFolder();
      value.replace(at, 1, *folder);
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
  if (!platform::fileExists(perUser + "\\" + std::string(kFileName)) && platform::fileExists(windowsCopyPath())) {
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
