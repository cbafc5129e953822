#include "platform/system/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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

bool readAll(int fd, std::string& bytes) {
  char chunk[16384];
  ssize_t count;
  while ((count = ::read(fd, chunk, sizeof chunk)) > 0 || (count < 0 && errno == EINTR)) {
    if (count > 0) bytes.append(chunk, static_cast<std::size_t>(count));
  }
  return count == 0;
}

bool createNew(const std::string& path, std::string_view contents) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool ok = writeAll(fd, contents);
  ::close(fd);
  if (!ok) ::unlink(path.c_str());
  return ok;
}

// A writer holds a lock on its temporary until the rename; one that was killed left it
// unlocked. The age guards the moment between a temporary's creation and its lock.
constexpr auto kStaleAge = std::chrono::seconds(10);

std::string temporaryPrefix(const fs::path& target) { return "." + target.filename().string() + "."; }

bool isStaleTemporary(const fs::path& candidate) {
  struct stat info {};
  if (::lstat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return false;
  const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(info.st_mtime);
  if (age < kStaleAge) return false;
  const int fd = ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool unlocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return unlocked;
}

void removeStaleTemporaries(const fs::path& target) {
  const std::string prefix = temporaryPrefix(target);
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(target.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix) && isStaleTemporary(entry.path())) {
      ::unlink(entry.path().c_str());
    }
  }
}

bool writeAllAt(int fd, std::string_view contents) {
  return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, contents) &&
         ::ftruncate(fd, static_cast<off_t>(contents.size())) == 0;
}

// Without a temporary beside it the file can only be rewritten where it is; the old bytes are
// put back if the new ones do not all go in.
bool rewriteInPlace(const std::string& path, std::string_view contents) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  std::string old;
  if (!readAll(fd, old)) {
    ::close(fd);
    return false;
  }
  bool ok = writeAllAt(fd, contents) && ::fsync(fd) == 0;
  if (!ok) writeAllAt(fd, old);
  ok = ::close(fd) == 0 && ok;
  return ok;
}

bool replaceExisting(const std::string& path, const struct stat& old, std::string_view contents) {
  const fs::path target(path);
  if (::access(target.parent_path().c_str(), W_OK | X_OK) != 0) return rewriteInPlace(path, contents);
  removeStaleTemporaries(target);
  std::string temp = (target.parent_path() / (temporaryPrefix(target) + "XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  (void)::flock(fd, LOCK_EX);  // marks it as being written (see isStaleTemporary)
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
  const bool complete = readAll(fd, bytes);
  ::close(fd);
  if (!complete) return std::nullopt;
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
