#include "platform/system/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/system/FileRound.h"
#include "platform/system/Notices.h"
#include "platform/system/Paths.h"
#include "platform/system/RewriteJournal.h"
#include "platform/system/Text.h"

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

bool readAllFromStart(int fd, std::string& bytes) { return ::lseek(fd, 0, SEEK_SET) == 0 && readAll(fd, bytes); }

bool syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// The folder and those above it that are missing, made private to the user (as the state
// folder should be); each new one synced into its parent, so that a journal in it outlives a
// power loss.
bool makePrivateFolders(const fs::path& folder) {
  fs::path made;
  for (const fs::path& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) == 0) {
      if (!syncFolder(made.parent_path())) return false;
    } else if (errno != EEXIST) {
      return false;
    }
  }
  std::error_code error;
  return fs::is_directory(folder, error);
}

// Our writers and readers of one file take turns through a lock on it (other programs do not
// take it): a rewrite in place, and the repair of a cut one, hold it (exclusive) from start to
// end, and a read holds it shared, so that it never sees a rewrite half done. A holder is
// quick, so a lock held longer is not waited for.
constexpr int kLockTries = 500;
constexpr useconds_t kLockPause = 10000;  // 5 s in all

bool lockFile(int fd, int kind = LOCK_EX) {
  for (int tries = 0; tries < kLockTries; ++tries) {
    if (::flock(fd, kind | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return true;  // a file system without locks: go on unlocked
    ::usleep(kLockPause);
  }
  return false;
}

// With the file locked: puts the old bytes back when its journal tells of a rewrite that was
// cut, then removes the journal. A journal that is not whole was torn before the rewrite
// began (it becomes visible only whole, by a rename) and goes too; one whose file was written
// since by another program goes, and the file stays; another file's journal is left alone.
void repairLocked(int fd, const std::string& path, const std::string& journal) {
  const int journalFd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (journalFd < 0) return;  // none: the usual case
  struct stat info {};
  std::string bytes;
  const bool ours = ::fstat(journalFd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
  const bool read = ours && readAll(journalFd, bytes);
  ::close(journalFd);
  if (!read) return;
  if (const std::optional<JournalEntry> entry = decodeJournal(bytes)) {
    if (entry->path != path) return;
    std::string current;
    if (!readAllFromStart(fd, current)) return;
    if (rewriteState(current, *entry) == RewriteState::Cut && !(writeAllAt(fd, entry->oldBytes) && ::fsync(fd) == 0)) {
      return;  // the journal stays for the next try
    }
  }
  ::unlink(journal.c_str());
}

// Called before the file is read or replaced: one look for a journal when there is none.
void repairCutRewrite(const std::string& realPath) {
  const std::string journal = journalPath(realPath);
  struct stat info {};
  if (journal.empty() || ::lstat(journal.c_str(), &info) != 0) return;
  const int fd = ::open(realPath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;  // left to a program that may write the file
  if (lockFile(fd)) repairLocked(fd, realPath, journal);
  ::close(fd);
}

// The bytes in a locked temporary beside target, renamed over it: readers see the old file or
// the new one, never half of one. The temporary takes the owner's ids when given (which may
// fail for another owner; the mode still holds) and, when durable, is synced before the rename.
bool writeByRename(const fs::path& target, std::string_view contents, mode_t mode, const struct stat* owner,
                   bool durable) {
  removeStaleTemporaries(target);
  std::string temp = (target.parent_path() / (temporaryPrefix(target) + "XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  (void)::flock(fd, LOCK_EX);  // marks it as being written (see isStaleTemporary)
  if (owner != nullptr) (void)!::fchown(fd, owner->st_uid, owner->st_gid);
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, contents) && (!durable || ::fsync(fd) == 0);
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// The journal made whole and durable before the file is touched: written beside its name,
// synced, renamed to it, its folder synced. Mode 0600: it holds the settings.
bool writeJournal(const std::string& journal, std::string_view bytes) {
  const fs::path target(journal);
  if (!makePrivateFolders(target.parent_path()) || !writeByRename(target, bytes, 0600, nullptr, true)) return false;
  if (syncFolder(target.parent_path())) return true;
  ::unlink(journal.c_str());
  return false;
}

// Said once per file: what the user sets there is not kept, and why.
void reportNoJournal(const std::string& path, const std::string& journal) {
  static std::set<std::string> reported;
  if (!reported.insert(path).second) return;
  const std::string why =
      journal.empty() ? "não há pasta para a cópia de segurança que permite regravá-lo no lugar (defina XDG_STATE_HOME ou HOME)"
                      : "a cópia de segurança que permite regravá-lo no lugar não pôde ser guardada em " +
                            fs::path(journal).parent_path().string();
  noticeToUser(utf8ToCp1252("Configuração não gravada em " + path + ": a pasta dele não aceita gravação, e " + why + "."));
}

// Without a temporary beside it the file can only be rewritten where it is. A journal keeps
// the old and new bytes first, so that after a kill or a power loss at any step the next
// program that opens the file finds it whole, old or new; without a journal it is not written.
// The old bytes are put back at once when the new ones do not all go in.
bool rewriteLocked(int fd, const std::string& path, std::string_view contents) {
  const std::string journal = journalPath(path);
  if (!journal.empty()) repairLocked(fd, path, journal);  // the old bytes must be whole
  std::string old;
  if (!readAllFromStart(fd, old)) return false;
  if (journal.empty() || !writeJournal(journal, encodeJournal(path, old, contents))) {
    reportNoJournal(path, journal);
    return false;
  }
  const bool ok = writeAllAt(fd, contents) && ::fsync(fd) == 0;
  // Its removal needs no sync: a journal that comes back finds the file whole and goes.
  if (ok || (writeAllAt(fd, old) && ::fsync(fd) == 0)) ::unlink(journal.c_str());
  return ok;
}

bool rewriteInPlace(const std::string& path, std::string_view contents) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = lockFile(fd) && rewriteLocked(fd, path, contents);
  return ::close(fd) == 0 && ok;
}

// The path with its symbolic links followed (the file a rename must replace, and the name its
// journal is known by); as it is when it does not resolve.
std::string realPathOf(const std::string& path) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  return error ? path : real.string();
}

bool replaceExisting(const std::string& path, const struct stat& old, std::string_view contents) {
  const fs::path target(path);
  if (::access(target.parent_path().c_str(), W_OK | X_OK) != 0) return rewriteInPlace(path, contents);
  repairCutRewrite(path);
  // No fsync: a start-up writes many defaults, and the rename alone keeps readers from
  // ever seeing half a file.
  return writeByRename(target, contents, old.st_mode & 07777, &old, false);
}

// What a file was when it was read. Any write changes its change time to the clock's present
// tick, so a file whose change time lay before the tick in which it was read shows every later
// change here, even one of the same length at once. (A watch by inotify would tell as well,
// but its teardown holds up every program's exit by 10 ms and more.)
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0, changed = 0;  // in nanoseconds
  bool operator==(const Stamp&) const = default;
};

std::int64_t nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec; }

std::optional<Stamp> stampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return Stamp{info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

// The time stamps that writes from now on get at the least.
std::int64_t presentTick() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return nanoseconds(now);
}

struct KeptFile {
  Stamp stamp;
  std::shared_ptr<const std::string> bytes;
};

// The files read so far, by host path, while they stay as they were: the settings file is
// read for every setting, and this keeps that from opening it each time.
std::mutex keptMutex;
std::map<std::string, KeptFile> kept;

std::optional<std::string> readFromDisk(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  repairCutRewrite(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  (void)lockFile(fd, LOCK_SH);  // read all the same when it is not had
  std::string bytes;
  const bool complete = readAll(fd, bytes);
  ::close(fd);
  if (!complete) return std::nullopt;
  return bytes;
}

void forgetKeptFiles() {
  std::lock_guard lock(keptMutex);
  kept.clear();
  forgetRoundReads();
}

}  // namespace

std::shared_ptr<const std::string> readKeptFile(std::string_view systemPath) {
  if (std::shared_ptr<const std::string> shared = readInRound(systemPath)) return shared;
  std::lock_guard lock(keptMutex);
  // A file spelled as asked is the usual case, and its status tells both that and its stamp.
  const std::string spelled = hostPathAsSpelled(systemPath);
  const std::int64_t tick = presentTick();
  std::optional<Stamp> before = stampOf(spelled);
  const std::string hostFile = before ? spelled : hostPath(systemPath);
  if (!before) before = stampOf(hostFile);
  const auto found = kept.find(hostFile);
  std::shared_ptr<const std::string> bytes;
  if (found != kept.end() && before && found->second.stamp == *before) {
    bytes = found->second.bytes;
  } else {
    if (found != kept.end()) kept.erase(found);
    std::optional<std::string> read = readFromDisk(realPathOf(hostFile));
    if (!read) return nullptr;
    bytes = std::make_shared<const std::string>(std::move(*read));
    // Kept only when nothing changed it during the read, and no later write can share its stamp.
    if (before && before->changed < tick && stampOf(hostFile) == before) kept.emplace(hostFile, KeptFile{*before, bytes});
  }
  keepForRound(systemPath, bytes);
  return bytes;
}

std::optional<std::string> readWholeFile(std::string_view systemPath) {
  const std::shared_ptr<const std::string> bytes = readKeptFile(systemPath);
  if (!bytes) return std::nullopt;
  return *bytes;
}

bool replaceWholeFile(std::string_view systemPath, std::string_view contents) {
  forgetKeptFiles();  // what this write changes is read anew
  const std::string path = realPathOf(hostPath(systemPath));
  struct stat old {};
  if (::stat(path.c_str(), &old) != 0) return errno == ENOENT && createNew(path, contents);
  // The rename below would also replace a file its owner made read-only.
  if (!S_ISREG(old.st_mode) || ::access(path.c_str(), W_OK) != 0) return false;
  return replaceExisting(path, old, contents);
}

bool makeFolders(std::string_view systemPath) { return makePrivateFolders(hostPath(systemPath)); }

}  // namespace korali::platform
