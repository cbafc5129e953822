#include "platform/speechd/SpeechDispatcher.h"

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <speech-dispatcher/libspeechd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace korali::platform::speechd {
namespace {

// The entry points used, looked up once in the loaded library.
struct Library {
  decltype(&::spd_open2) open2 = nullptr;
  decltype(&::spd_close) close = nullptr;
  decltype(&::spd_say) say = nullptr;
  decltype(&::spd_cancel) cancel = nullptr;
  decltype(&::spd_set_notification_on) notificationOn = nullptr;
  decltype(&::spd_set_data_mode) dataMode = nullptr;
  decltype(&::spd_set_voice_rate) rate = nullptr;
  decltype(&::spd_set_synthesis_voice) voice = nullptr;
  decltype(&::spd_set_language) language = nullptr;
  decltype(&::spd_list_synthesis_voices) listVoices = nullptr;
  decltype(&::free_spd_voices) freeVoices = nullptr;
};

Library lib;
bool loadTried = false;
bool loaded = false;
SPDConnection* connection = nullptr;
std::atomic<Listener> listener{nullptr};

template <typename F>
bool find(void* handle, const char* name, F& slot) {
  slot = reinterpret_cast<F>(dlsym(handle, name));
  return slot != nullptr;
}

bool load() {
  if (loadTried) return loaded;
  loadTried = true;
  void* handle = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  loaded = find(handle, "spd_open2", lib.open2) && find(handle, "spd_close", lib.close) &&
           find(handle, "spd_say", lib.say) && find(handle, "spd_cancel", lib.cancel) &&
           find(handle, "spd_set_notification_on", lib.notificationOn) &&
           find(handle, "spd_set_data_mode", lib.dataMode) &&
           find(handle, "spd_set_voice_rate", lib.rate) &&
           find(handle, "spd_set_synthesis_voice", lib.voice) &&
           find(handle, "spd_set_language", lib.language) &&
           find(handle, "spd_list_synthesis_voices", lib.listVoices) &&
           find(handle, "free_spd_voices", lib.freeVoices);
  return loaded;
}

// The client library works its default socket out once per process; asking for it each
// time follows the session's runtime folder. An address set for the client is its own.
std::string socketOfThisSession() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (std::getenv("SPEECHD_ADDRESS") != nullptr || runtime == nullptr || *runtime == 0) return {};
  return std::string(runtime) + "/speech-dispatcher/speechd.sock";
}

// libspeechd writes to its socket with write(), so a daemon that goes away between two
// calls would end the program with a broken-pipe signal. The signal is held back on this
// thread for the call, and one the call raised is taken before it is let through again.
class BrokenPipeHeld {
 public:
  BrokenPipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~BrokenPipeHeld() {
    if (!wasPending_) {
      timespec now{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  BrokenPipeHeld(const BrokenPipeHeld&) = delete;
  BrokenPipeHeld& operator=(const BrokenPipeHeld&) = delete;

 private:
  sigset_t pipe_{}, previous_{};
  bool wasPending_ = false;
};

void forward(Event event, std::size_t messageId) {
  if (Listener l = listener.load()) l(event, messageId);
}

void onBegin(size_t id, size_t, SPDNotificationType) { forward(Event::Begin, id); }
void onEnd(size_t id, size_t, SPDNotificationType) { forward(Event::End, id); }
void onCancel(size_t id, size_t, SPDNotificationType) { forward(Event::Cancel, id); }

}  // namespace

bool open(Listener l) {
  listener.store(l);
  if (alive()) return true;
  close();  // a daemon that went away since
  if (!load()) return false;
  BrokenPipeHeld held;
  char* error = nullptr;
  std::string socketPath = socketOfThisSession();
  SPDConnectionAddress address{SPD_METHOD_UNIX_SOCKET, socketPath.data(), nullptr, 0, nullptr};
  connection = lib.open2("korali", "main", nullptr, SPD_MODE_THREADED,
                         socketPath.empty() ? nullptr : &address, 1, &error);
  std::free(error);
  if (connection == nullptr) return false;
  connection->callback_begin = onBegin;
  connection->callback_end = onEnd;
  connection->callback_cancel = onCancel;
  const bool ready = lib.notificationOn(connection, SPD_BEGIN) == 0 &&
                     lib.notificationOn(connection, SPD_END) == 0 &&
                     lib.notificationOn(connection, SPD_CANCEL) == 0 &&
                     lib.dataMode(connection, SPD_DATA_TEXT) == 0;
  if (!ready) close();
  return ready;
}

void close() {
  if (connection == nullptr) return;
  BrokenPipeHeld held;
  lib.close(connection);
  connection = nullptr;
}

bool isOpen() { return connection != nullptr; }

// The daemon's end of the socket closed: a look that reads nothing the client's thread
// waits for.
bool alive() {
  if (connection == nullptr) return false;
  pollfd watched{connection->socket, POLLRDHUP, 0};
  if (poll(&watched, 1, 0) < 0) return true;
  return (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0;
}

std::vector<Voice> voices() {
  std::vector<Voice> out;
  if (connection == nullptr) return out;
  BrokenPipeHeld held;
  SPDVoice** list = lib.listVoices(connection);
  if (list == nullptr) return out;
  for (SPDVoice** v = list; *v != nullptr; ++v) {
    const auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
    out.push_back({text((*v)->name), text((*v)->language), text((*v)->variant)});
  }
  lib.freeVoices(list);
  return out;
}

bool setVoice(const std::string& name) {
  BrokenPipeHeld held;
  return connection != nullptr && lib.voice(connection, name.c_str()) == 0;
}

bool setLanguage(const std::string& language) {
  BrokenPipeHeld held;
  return connection != nullptr && lib.language(connection, language.c_str()) == 0;
}

bool setRate(int rate) {
  BrokenPipeHeld held;
  return connection != nullptr && lib.rate(connection, rate) == 0;
}

// Message priority, the one for a program's own messages: our lines queue behind each other
// (text priority would cancel all but the last), the daemon speaks every client's texts one
// at a time, so ours never sound over a screen reader's, and a screen reader's text or
// notification being spoken gives way to the report the user asked for.
int say(const std::string& utf8Text) {
  if (connection == nullptr) return -1;
  BrokenPipeHeld held;
  return lib.say(connection, SPD_MESSAGE, utf8Text.c_str());
}

bool cancel() {
  BrokenPipeHeld held;
  return connection != nullptr && lib.cancel(connection) == 0;
}

}  // namespace korali::platform::speechd

#if defined(__SANITIZE_ADDRESS__)
// libspeechd loses the message of a failed connection (formatted with vasprintf, in frames
// the leak checker cannot read); nothing of ours formats that way.
extern "C" const char* __lsan_default_suppressions() { return "leak:__vasprintf_internal\n"; }

// libspeechd cuts its voice list (13,000 lines) with strstr from each line to the end; the
// sanitizer's check of the whole remainder at every call makes listing take many minutes.
extern "C" const char* __asan_default_options() { return "intercept_strstr=0"; }
#endif
