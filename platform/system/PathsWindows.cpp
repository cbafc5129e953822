// Windows: system paths are Windows paths already. Drive C: and the current drive's root stand
// for the data root, as in the Linux build, so that the data shipped beside the programs is
// found wherever they were unpacked; host paths are in the ANSI code page, which the narrow
// file functions of Windows and of the C library take.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/system/Paths.h"
#include "platform/system/Text.h"
#include "platform/system/WindowsText.h"

namespace korali::platform {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The root a drive letter stands for (ANSI code page), without a trailing separator; empty for a
// drive that is itself.
std::string driveRoot(char letter) {
  const char upper = static_cast<char>(letter & ~0x20);
  const std::string variable = std::string("KORALI_DRIVE_") + upper;
  std::string root = environment(variable.c_str());
  if (root.empty() && upper == 'C') root = dataRoot();
  while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();
  return root;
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
  std::string path = cp1252ToAnsi(systemPath);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  if (path.size() >= 2 && path[1] == ':' && isDriveLetter(path[0])) {
    const std::string root = driveRoot(path[0]);
    if (!root.empty()) return root + path.substr(2);
  } else if (!path.empty() && path[0] == '\\' && (path.size() < 2 || path[1] != '\\')) {
    return driveRoot('C') + path;
  }
  return path;
}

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
std::string appDataFolder() {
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
