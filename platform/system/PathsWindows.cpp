// Windows: system paths are Windows paths already. The data root's own top folders (lumira)
// stand on drive C: and on the current drive's root, so that the data shipped beside the
// programs is found wherever they were unpacked while every other path (the user's AppData on
// C:) is the real one; KORALI_DRIVE_X puts all of drive X in a folder, as in the Linux build.
// Host paths are in the ANSI code page, which the narrow file functions of Windows and of the
// C library take.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/system/Paths.h"
#include "platform/system/Text.h"
#include "platform/system/WindowsPathRule.h"
#include "platform/system/WindowsText.h"

namespace korali::platform {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string driveVariable(char letter) {
  return environment((std::string("KORALI_DRIVE_") + letter).c_str());
}

// rest ("\lumira\som") below the data root when its first folder is one of the data root's.
std::string belowDataRoot(const std::string& rest) {
  std::string root = dataRoot();
  while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();
  const std::string first = root + rest.substr(0, rest.find('\\', 1));
  return rest.size() > 1 && GetFileAttributesA(first.c_str()) != INVALID_FILE_ATTRIBUTES ? root + rest : std::string();
}

// The module file name in the ANSI code page; "" when it does not fit.
std::string hostExecutablePath() {
  char buffer[MAX_PATH];
  const DWORD size = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  return size > 0 && size < sizeof buffer ? std::string(buffer, size) : std::string();
}

std::string withoutLastPart(std::string path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool hasAttributes(std::string_view systemPath, bool folder) {
  const DWORD attributes = GetFileAttributesA(hostPath(systemPath).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

}  // namespace

std::string hostPath(std::string_view systemPath) {
  return windowsHostPath(cp1252ToAnsi(systemPath), WindowsDrives{driveVariable, belowDataRoot});
}

// Names are found regardless of case by the system itself.
std::string hostPathAsSpelled(std::string_view systemPath) { return hostPath(systemPath); }

std::string dataRoot() {
  const std::string root = environment("KORALI_DATA_ROOT");
  if (!root.empty()) return root;
  char full[MAX_PATH];
  const std::string relative = withoutLastPart(hostExecutablePath()) + "\\..\\share\\korali";
  const DWORD size = GetFullPathNameA(relative.c_str(), sizeof full, full, nullptr);
  return size > 0 && size < sizeof full ? std::string(full, size) : relative;
}

bool fileExists(std::string_view systemPath) { return hasAttributes(systemPath, false); }
bool directoryExists(std::string_view systemPath) { return hasAttributes(systemPath, true); }

// The registry value the system has always read; Windows keeps it for such programs.
// KORALI_APPDATA stands for it, as XDG_CONFIG_HOME does on Linux: tests keep their settings apart.
std::string appDataFolder() {
  const std::string chosen = environment("KORALI_APPDATA");
  if (!chosen.empty()) return ansiToCp1252(chosen);
  char buffer[MAX_PATH];
  DWORD size = sizeof buffer;
  DWORD type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                    KEY_READ, &key) != ERROR_SUCCESS) {
    return "";
  }
  const LONG result = RegQueryValueExA(key, "AppData", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) return "";
  std::string folder(buffer, size);
  folder.resize(folder.find('\0') == std::string::npos ? folder.size() : folder.find('\0'));
  return ansiToCp1252(folder);
}

std::string windowsFolder() {
  const std::string folder = environment("KORALI_WINDOWS_DIR");
  if (!folder.empty()) return ansiToCp1252(folder);
  char buffer[MAX_PATH];
  const UINT size = GetWindowsDirectoryA(buffer, sizeof buffer);
  return size > 0 && size < sizeof buffer ? ansiToCp1252(std::string(buffer, size)) : std::string("C:\\Windows");
}

std::string executablePath() { return ansiToCp1252(hostExecutablePath()); }

}  // namespace korali::platform
