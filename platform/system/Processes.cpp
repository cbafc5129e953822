#include "platform/system/Processes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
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
  char target[4096];
  const ssize_t length = ::readlink((proc + "/exe").c_str(), target, sizeof target);
  std::string exe = length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
  constexpr std::string_view deleted = " (deleted)";  // the file was replaced while it runs
  if (exe.size() > deleted.size() && exe.ends_with(deleted)) exe.resize(exe.size() - deleted.size());
  return exe;
}

// The name the process was started by (argv[0]); readable for every process. One read of
// the start of its command line: a walk of every process does this hundreds of times.
std::string startNameOf(const std::string& proc) {
  const int fd = ::open((proc + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char line[4096];
  const ssize_t length = ::read(fd, line, sizeof line);
  ::close(fd);
  return length > 0 ? std::string(line, ::strnlen(line, static_cast<std::size_t>(length))) : std::string();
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
