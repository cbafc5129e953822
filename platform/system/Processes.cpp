/*
 * Searches /proc for a process whose program matches a name. isProcessRunning strips ".exe" from
 * the wanted name once, then for each numeric folder tries the executable link and, failing that,
 * argv[0]. The helpers return an empty string for what they cannot read, which sameProgram treats
 * as no match, so a process that ends during the walk is simply passed over.
 */
#include "platform/system/Processes.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace korali::platform {
namespace {

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

bool asciiEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  }
  return true;
}

// A name that is just ".exe" stays whole, because the length must exceed 4.
std::string_view withoutExe(std::string_view name) {
  if (name.size() > 4 && asciiEqual(name.substr(name.size() - 4), ".exe")) name.remove_suffix(4);
  return name;
}

// wanted must already be without ".exe": "/opt/App.EXE" matches "app" by its file part and
// "/opt/app" by its whole path.
bool sameProgram(std::string_view path, std::string_view wanted) {
  if (path.empty()) return false;
  const std::size_t slash = path.find_last_of('/');
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return asciiEqual(withoutExe(file), wanted) || asciiEqual(withoutExe(path), wanted);
}

// The executable's path; unreadable for another user's process unless we are privileged.
std::string executableOf(const std::string& proc) {
  std::error_code error;
  std::string exe = std::filesystem::read_symlink(proc + "/exe", error).string();
  constexpr std::string_view deleted = " (deleted)";  // the file was replaced while it runs
  // Linux appends this mark to the link target; left in place, it would spoil the comparison of
  // the file name.
  if (exe.size() > deleted.size() && exe.ends_with(deleted)) exe.resize(exe.size() - deleted.size());
  return exe;
}

// The name the process was started by (argv[0]); readable for every process.
std::string startNameOf(const std::string& proc) {
  std::ifstream in(proc + "/cmdline", std::ios::binary);
  std::string name;
  // The arguments in cmdline are separated by zero bytes, so reading up to the first one yields
  // argv[0] alone.
  std::getline(in, name, '\0');
  return name;
}

bool isProcessFolder(const std::string& name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

bool isProcessRunning(std::string_view name) {
  const std::string_view wanted = withoutExe(name);
  if (wanted.empty()) return false;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    // Only the all-digit folders of /proc are processes; others, such as "sys", are skipped.
    if (!isProcessFolder(it->path().filename().string())) continue;
    const std::string folder = it->path().string();
    if (sameProgram(executableOf(folder), wanted) || sameProgram(startNameOf(folder), wanted)) return true;
  }
  return false;
}

}  // namespace korali::platform
