// Windows: the ToolHelp32 snapshot of the running processes.
#include <windows.h>
#include <tlhelp32.h>

#include "platform/system/Processes.h"
#include "platform/system/Text.h"

namespace korali::platform {
namespace {

std::string_view withoutExe(std::string_view name) {
  // The length test leaves a bare ".exe" as it is, so a name never shrinks to nothing here;
  // "Korali.EXE" gives "Korali".
  if (name.size() > 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".exe")) name.remove_suffix(4);
  return name;
}

bool sameProgram(std::string_view path, std::string_view wanted) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Expects wanted without its suffix already, as isProcessRunning passes it.
  return equalsIgnoringCase(withoutExe(file), wanted) || equalsIgnoringCase(withoutExe(path), wanted);
}

}  // namespace

bool isProcessRunning(std::string_view name) {
  const std::string_view wanted = withoutExe(name);
  if (wanted.empty()) return false;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32 entry{};
  // Process32First fails unless dwSize is set beforehand.
  entry.dwSize = sizeof entry;
  bool found = false;
  // A match ends the loop through its condition and not by a return, so that the snapshot handle
  // is still closed below.
  for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry)) {
    found = sameProgram(entry.szExeFile, wanted);
  }
  CloseHandle(snapshot);
  return found;
}

}  // namespace korali::platform
