#include "platform/system/Paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/system/Text.h"

namespace korali::platform {
namespace {

namespace fs = std::filesystem;

// An unset variable and an empty one both give "", so callers need only test for empty.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Asked once: a running program's file stays where it was started from.
const std::string& hostExecutablePath() {
  static const std::string path = [] {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.string();
  }();
  return path;
}

std::string driveRoot(char letter) {
  // Clearing bit 0x20 gives upper case for letters only, hence the isDriveLetter test in hostPath:
  // 'd' looks up KORALI_DRIVE_D, then falls back to /mnt/d.
  const char upper = static_cast<char>(letter & ~0x20);
  const std::string variable = std::string("KORALI_DRIVE_") + upper;
  std::string root = environment(variable.c_str());
  if (!root.empty()) return root;
  if (upper == 'C') return dataRoot();
  return std::string("/mnt/") + static_cast<char>(upper | 0x20);
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The entry of folder whose name equals name (UTF-8) but for case; the smallest such name
// when there are several, so that the choice does not depend on the directory order.
std::string findIgnoringCase(const fs::path& folder, const std::string& name) {
  // Both names are compared in code page 1252 because equalsIgnoringCase folds single bytes and
  // would not fold accented letters in UTF-8.
  const std::string wanted = utf8ToCp1252(name);
  std::string best;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string candidate = it->path().filename().string();
    if (equalsIgnoringCase(utf8ToCp1252(candidate), wanted) && (best.empty() || candidate < best)) best = candidate;
  }
  return best;
}

// current + "/" + rest, each component of rest spelled as it exists on disk until one does
// not exist (resolving then becomes false, and the rest is taken as it is).
fs::path resolveFrom(fs::path current, std::string_view rest, bool& resolving) {
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string part(rest.substr(start, end - start));
    if (!part.empty() && part != "." && part != "..") {
      std::error_code error;
      if (resolving && !fs::exists(current / part, error)) {
        const std::string found = findIgnoringCase(current, part);
        if (found.empty()) {
          resolving = false;
        } else {
          part = found;
        }
      }
    }
    if (!part.empty() || end == rest.size()) current /= part;
    start = end + 1;
  }
  return current;
}

// Folders below a drive root as found on disk, by root and folder as asked: the voices open a
// clip for every character they say, and each would otherwise look up every folder again.
// Only folders that exist are kept; one renamed while the program runs is not seen.
std::mutex foldersMutex;
std::map<std::string, std::string> foundFolders;

// folder + "/" + name, as fs::path would join them, without cutting the path into components:
// every clip a voice says passes here.
std::string joined(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

// root + "/" + rest, each component of rest spelled as it exists on disk; the last one as it
// is written unless lookUpName.
std::string resolveBelow(std::string root, std::string_view rest, bool lookUpName) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  bool resolving = true;
  const std::size_t cut = rest.rfind('/');
  if (cut == std::string_view::npos) {
    return lookUpName ? resolveFrom(root, rest, resolving).string() : (fs::path(root) / std::string(rest)).string();
  }
  const std::string key = root + '\0' + std::string(rest.substr(0, cut));
  std::string folder;
  {
    std::lock_guard lock(foldersMutex);
    const auto known = foundFolders.find(key);
    if (known != foundFolders.end()) folder = known->second;
  }
  if (folder.empty()) {
    folder = resolveFrom(root, rest.substr(0, cut), resolving).string();
    if (resolving) {
      std::lock_guard lock(foldersMutex);
      foundFolders.emplace(key, folder);
    }
  }
  if (!lookUpName) return joined(folder, rest.substr(cut + 1));
  return resolveFrom(folder, rest.substr(cut + 1), resolving).string();
}

std::string translate(std::string_view systemPath, bool lookUpName) {
  std::string path = cp1252ToUtf8(systemPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.size() >= 2 && path[1] == ':' && isDriveLetter(path[0])) {
    return resolveBelow(driveRoot(path[0]), std::string_view(path).substr(2), lookUpName);
  }
  if (!systemPath.empty() && systemPath[0] == '\\') return resolveBelow(driveRoot('C'), path, lookUpName);
  return path;
}

}  // namespace

std::string hostPath(std::string_view systemPath) { return translate(systemPath, true); }

std::string hostPathAsSpelled(std::string_view systemPath) { return translate(systemPath, false); }

std::string dataRoot() {
  std::string root = environment("KORALI_DATA_ROOT");
  if (!root.empty()) return root;
  const fs::path exe(hostExecutablePath());
  return (exe.parent_path() / ".." / "share" / "korali").lexically_normal().string();
}

bool fileExists(std::string_view systemPath) {
  // With an error code, a path that cannot be examined counts as absent instead of throwing.
  std::error_code error;
  return fs::is_regular_file(hostPath(systemPath), error);
}

bool directoryExists(std::string_view systemPath) {
  std::error_code error;
  return fs::is_directory(hostPath(systemPath), error);
}

std::string appDataFolder() {
  std::string folder = environment("XDG_CONFIG_HOME");
  if (folder.empty()) {
    const std::string home = environment("HOME");
    if (home.empty()) return "";
    folder = home + "/.config";
  }
  return utf8ToCp1252(folder);
}

std::string windowsFolder() {
  const std::string folder = environment("KORALI_WINDOWS_DIR");
  return folder.empty() ? "/etc" : utf8ToCp1252(folder);
}

std::string executablePath() { return utf8ToCp1252(hostExecutablePath()); }

}  // namespace korali::platform
