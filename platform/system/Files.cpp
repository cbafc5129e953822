#include "platform/system/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/system/Paths.h"

namespace korali::platform {
namespace {

namespace fs = std::filesystem;

bool writeAll(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool createNew(const std::string& path, std::string_view contents) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool ok = writeAll(fd, contents);
  ::close(fd);
  if (!ok) ::unlink(path.c_str());
  return ok;
}

bool replaceExisting(const std::string& path, const struct stat& old, std::string_view contents) {
  const fs::path target(path);
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  (void)!::fchown(fd, old.st_uid, old.st_gid);  // may fail for another owner; the mode still holds
  // No fsync: a start-up writes many defaults, and the rename alone keeps readers from
  // ever seeing half a file.
  bool ok = ::fchmod(fd, old.st_mode & 07777) == 0 && writeAll(fd, contents);
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

std::optional<std::string> readWholeFile(std::string_view systemPath) {
  const std::string path = hostPath(systemPath);
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char chunk[16384];
  ssize_t count;
  while ((count = ::read(fd, chunk, sizeof chunk)) > 0 || (count < 0 && errno == EINTR)) {
    if (count > 0) bytes.append(chunk, static_cast<std::size_t>(count));
  }
  ::close(fd);
  if (count < 0) return std::nullopt;
  return bytes;
}

bool replaceWholeFile(std::string_view systemPath, std::string_view contents) {
  std::string path = hostPath(systemPath);
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  if (!error) path = real.string();
  struct stat old {};
  if (::stat(path.c_str(), &old) != 0) return errno == ENOENT && createNew(path, contents);
  // The rename below would also replace a file its owner made read-only.
  if (!S_ISREG(old.st_mode) || ::access(path.c_str(), W_OK) != 0) return false;
  return replaceExisting(path, old, contents);
}

}  // namespace korali::platform
