// A fault seam for the rewrite in place, loaded with LD_PRELOAD into a program of the tests:
// it kills the program (SIGKILL, as kill -9 does) at one step of the rewrite, so that each cut
// it can suffer is reproduced without timing. KORALI_FAULT names the step:
//   journal-write   halfway through the first write into the journal's temporary
//   journal-sync    before that temporary is synced
//   journal-rename  before it is renamed to the journal's name
//   folder-sync     before the journals' folder ("…/Korali") is synced after the rename
//   file-write      halfway through the first write into the file
//   file-truncate   before the file is cut to its new length
//   file-sync       before the file is synced
//   journal-remove  before the journal is removed
// KORALI_FAULT_FILE is the file's real path; KORALI_FAULT_COUNT (default 1) picks the n-th
// call of the step (a repair's write into the file, after the rewrite's, is the second).
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

std::string_view setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string pathOf(int fd) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = ::readlink(link, target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

bool isTheFile(int fd) { return !setting("KORALI_FAULT_FILE").empty() && pathOf(fd) == setting("KORALI_FAULT_FILE"); }
bool isJournalTemporary(int fd) { return pathOf(fd).find(".journal.") != std::string::npos; }
bool isJournal(const char* path) { return std::string_view(path).ends_with(".journal"); }
bool isJournalFolder(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && pathOf(fd).ends_with("/Korali");
}

// The step has come: true on its n-th call.
bool reached(std::string_view step) {
  static int seen = 0;
  if (setting("KORALI_FAULT") != step) return false;
  const std::string_view count = setting("KORALI_FAULT_COUNT");
  return ++seen == (count.empty() ? 1 : std::atoi(std::string(count).c_str()));
}

[[noreturn]] void killed() {
  ::kill(::getpid(), SIGKILL);
  ::_exit(99);  // never reached: SIGKILL cannot be caught
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t count) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (count > 1 && ((isJournalTemporary(fd) && reached("journal-write")) || (isTheFile(fd) && reached("file-write")))) {
    const char* bytes = static_cast<const char*>(data);
    for (size_t done = 0; done < count / 2;) {
      const ssize_t written = real(fd, bytes + done, count / 2 - done);
      if (written <= 0) break;
      done += static_cast<size_t>(written);
    }
    killed();
  }
  return real(fd, data, count);
}

int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  if ((isJournalTemporary(fd) && reached("journal-sync")) || (isTheFile(fd) && reached("file-sync")) ||
      (isJournalFolder(fd) && reached("folder-sync"))) {
    killed();
  }
  return real(fd);
}

int ftruncate(int fd, off_t length) {
  static const auto real = next<int (*)(int, off_t)>("ftruncate");
  if (isTheFile(fd) && reached("file-truncate")) killed();
  return real(fd, length);
}

int ftruncate64(int fd, off64_t length) { return ftruncate(fd, static_cast<off_t>(length)); }

int rename(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  if (isJournal(to) && reached("journal-rename")) killed();
  return real(from, to);
}

int unlink(const char* path) {
  static const auto real = next<int (*)(const char*)>("unlink");
  if (isJournal(path) && reached("journal-remove")) killed();
  return real(path);
}

}  // extern "C"
