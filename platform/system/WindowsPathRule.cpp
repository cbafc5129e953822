/*
 * Maps a system path to a host path by text alone, asking the callbacks of WindowsDrives where
 * things stand. A drive's own folder is asked for first and wins over the data root, which is
 * consulted only for C:. Where neither applies, only the slashes change.
 */
#include "platform/system/WindowsPathRule.h"

#include <algorithm>

namespace korali::platform {
namespace {

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string withoutTrailingSeparators(std::string folder) {
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

}  // namespace

std::string windowsHostPath(std::string path, const WindowsDrives& drives) {
  std::replace(path.begin(), path.end(), '/', '\\');
  const bool drive = path.size() >= 2 && path[1] == ':' && isDriveLetter(path[0]);
  const bool rooted = !path.empty() && path[0] == '\\' && (path.size() < 2 || path[1] != '\\');
  if (!drive && !rooted) return path;
  // Clearing bit 0x20 makes an ASCII letter upper case: 'c', 0x63, becomes 'C', 0x43.
  const char letter = static_cast<char>((drive ? path[0] : 'C') & ~0x20);
  std::string rest = drive ? path.substr(2) : path;
  if (rest.empty() || rest[0] != '\\') rest.insert(0, 1, '\\');  // "C:lumira" is below the drive's folder too
  std::string folder = drives.driveFolder(letter);
  std::replace(folder.begin(), folder.end(), '/', '\\');
  folder = withoutTrailingSeparators(folder);
  if (!folder.empty()) return folder + (rest == "\\" ? "\\" : rest);
  // "C:lumira" is relative to the current folder of C:, so it is not looked up in the data root.
  if (letter != 'C' || (drive && path.size() > 2 && path[2] != '\\')) return path;
  const std::string shipped = drives.shipped(rest);
  return shipped.empty() ? path : shipped;
}

}  // namespace korali::platform
