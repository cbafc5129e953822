#include "platform/system/FileWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace korali::platform {
namespace {

constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                   IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

std::mutex mutex;
int watcher = -1;  // the inotify instance; -1 until the first watch, and after a change

}  // namespace

bool watchFolder(const std::string& folder) {
  std::lock_guard lock(mutex);
  if (watcher < 0) watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return watcher >= 0 && ::inotify_add_watch(watcher, folder.c_str(), kChanges | IN_ONLYDIR) >= 0;
}

// One read tells: the kernel queues an event before the call that caused it returns. A change
// ends the instance, and with it every watch, rather than sort out which of them saw it.
bool watchedFoldersChanged() {
  std::lock_guard lock(mutex);
  if (watcher < 0) return false;
  alignas(inotify_event) char events[4096];
  ssize_t count;
  while ((count = ::read(watcher, events, sizeof events)) < 0 && errno == EINTR) {
  }
  if (count < 0 && errno == EAGAIN) return false;
  ::close(watcher);
  watcher = -1;
  return true;
}

}  // namespace korali::platform
