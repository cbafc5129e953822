#include "platform/speechd/SpeechDispatcher.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <speech-dispatcher/libspeechd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace korali::platform::speechd {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The daemon answers a request within a millisecond, also while it speaks a long text; two
// seconds leave room for a loaded machine. A daemon started for us takes longer to come up.
// Listing the voices moves some 13,000 lines.
constexpr Clock::duration kReplyLimit = seconds(2);
constexpr Clock::duration kSpawnLimit = seconds(10);
constexpr Clock::duration kListLimit = seconds(20);
// A text is written to the socket whole: a long one needs longer.
constexpr std::size_t kBytesPerSecond = 100'000;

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
  decltype(&::spd_execute_command_with_reply) commandWithReply = nullptr;
};

Library lib;
bool loadTried = false;
bool loaded = false;

SPDConnection* connection = nullptr;
int watchFd = -1;  // our own copy of the connection's socket: the library closes its own
Failure lastFailure = Failure::None;
std::atomic<Listener> listener{nullptr};

// The daemon this program started, when it did: stopped if found unable to play.
pid_t ourDaemon = 0;

// What an ending program needs to cancel its messages: prepared at connection, used from a
// signal handler, so plain memory only.
struct ExitCancel {
  sockaddr_storage address{};
  socklen_t addressLength = 0;
  char request[48] = {};
  std::size_t requestLength = 0;
};
ExitCancel exitCancel;
std::atomic<bool> exitCancelArmed{false};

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
           find(handle, "free_spd_voices", lib.freeVoices) &&
           find(handle, "spd_execute_command_with_reply", lib.commandWithReply);
  return loaded;
}

// The client library works its default socket out once per process; asking for it each
// time follows the session's runtime folder. An address set for the client is its own.
std::string socketOfThisSession() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (std::getenv("SPEECHD_ADDRESS") != nullptr || runtime == nullptr || *runtime == 0) return {};
  return std::string(runtime) + "/speech-dispatcher/speechd.sock";
}

// The Unix socket the client library connects to, when it is one.
std::string socketToConnect() {
  if (const char* address = std::getenv("SPEECHD_ADDRESS")) {
    const std::string value(address);
    return value.starts_with("unix_socket:") ? value.substr(12) : std::string();
  }
  return socketOfThisSession();
}

bool someoneListens(const std::string& path) {
  if (path.empty() || path.size() >= sizeof(sockaddr_un::sun_path)) return true;  // cannot tell
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  const bool listens = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return listens;
}

// libspeechd writes with write(), so a daemon that goes away would end the program with a
// broken-pipe signal. Every call runs on a thread of its own that never takes that signal.
void holdBrokenPipe() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

// Runs a call of the client library on a thread of its own and waits for it up to `limit`:
// the library waits for the daemon's replies without a bound (and can miss the wake-up of a
// reply that never comes). Nothing when the call did not return in time; it may still
// return later, into memory of its own.
// `late` gets a result that came after the wait was over.
template <typename R>
std::optional<R> within(Clock::duration limit, std::function<R()> call, void (*late)(R&) = nullptr) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<R> result;
    bool waited = false;
  };
  auto shared = std::make_shared<Shared>();
  try {
    std::thread([shared, late, call = std::move(call)] {
      holdBrokenPipe();
      R result = call();
      std::lock_guard lock(shared->mutex);
      if (shared->waited && late != nullptr) late(result);
      shared->result = std::move(result);
      shared->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  std::unique_lock lock(shared->mutex);
  shared->done.wait_for(lock, limit, [&] { return shared->result.has_value(); });
  shared->waited = true;
  return shared->result;
}

// Connections given up on: a call may still be inside one, so it is never freed (nor is the
// list, which holds them to the end).
std::vector<SPDConnection*>& givenUp() {
  static auto* connections = new std::vector<SPDConnection*>;
  return *connections;
}

void cancelOwnMessages(int answerMs);

// A daemon that does not answer in time is left: its socket is shut, which ends the
// library's reading thread, and the connection is kept, unused, for the call still in it.
// A list call reads a missing answer as text, so its socket is left open for it.
enum class Socket { shut, leftForTheCall };

void giveUp(Failure why, Socket socket = Socket::shut) {
  cancelOwnMessages(0);  // a daemon that goes on later must not speak them then
  listener.store(nullptr);
  if (watchFd >= 0) {
    if (socket == Socket::shut) shutdown(watchFd, SHUT_RDWR);
    ::close(watchFd);
  }
  watchFd = -1;
  if (connection != nullptr) givenUp().push_back(connection);
  connection = nullptr;
  lastFailure = why;
}

// A call on the open connection, bounded; a daemon that let it run out is given up.
template <typename R>
std::optional<R> guarded(Clock::duration limit, std::function<R(SPDConnection*)> call,
                         Socket onTimeout = Socket::shut) {
  if (connection == nullptr) return std::nullopt;
  SPDConnection* c = connection;
  std::optional<R> result = within<R>(limit, [c, call = std::move(call)] { return call(c); });
  if (!result) giveUp(Failure::Hung, onTimeout);
  return result;
}

void forward(Event event, std::size_t messageId) {
  if (Listener l = listener.load()) l(event, messageId);
}

void onBegin(size_t id, size_t, SPDNotificationType) { forward(Event::Begin, id); }
void onEnd(size_t id, size_t, SPDNotificationType) { forward(Event::End, id); }
void onCancel(size_t id, size_t, SPDNotificationType) { forward(Event::Cancel, id); }

// --- cancelling at the end -------------------------------------------------------------------

// Asks the daemon, on a connection of its own, to cancel this program's messages, and waits
// up to `answerMs` for its answer. Only calls that a signal handler may make: whatever the
// main connection was doing, this cuts into none of it. A stopped daemon takes the request
// when it goes on, even from a connection closed by then.
void cancelOwnMessages(int answerMs) {
  if (!exitCancelArmed.exchange(false)) return;
  const int fd = socket(exitCancel.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&exitCancel.address), exitCancel.addressLength) == 0 &&
      send(fd, exitCancel.request, exitCancel.requestLength, MSG_NOSIGNAL) ==
          static_cast<ssize_t>(exitCancel.requestLength)) {
    pollfd answer{fd, POLLIN, 0};
    char reply[64];
    if (answerMs > 0 && poll(&answer, 1, answerMs) > 0) {
      [[maybe_unused]] const ssize_t got = read(fd, reply, sizeof reply);
    }
  }
  ::close(fd);
}

// Our number among the daemon's clients ("245-7", then "245 OK CLIENT ID SENT"), 0 when
// there is no answer. The library's own getter reads a missing answer as text.
int clientId(SPDConnection* c) {
  char* reply = nullptr;
  const bool ok = lib.commandWithReply(c, "HISTORY GET CLIENT_ID", &reply) == 0 && reply != nullptr &&
                  std::strncmp(reply, "245-", 4) == 0;
  const int id = ok ? std::atoi(reply + 4) : 0;
  std::free(reply);
  return id;
}

// The connection's peer and our client number, for cancelling our messages from elsewhere.
void armExitCancel() {
  const auto id = guarded<int>(kReplyLimit, clientId);
  exitCancel.addressLength = sizeof exitCancel.address;
  if (!id || *id <= 0 ||
      getpeername(watchFd, reinterpret_cast<sockaddr*>(&exitCancel.address), &exitCancel.addressLength) != 0) {
    return;
  }
  exitCancel.requestLength = static_cast<std::size_t>(
      std::snprintf(exitCancel.request, sizeof exitCancel.request, "CANCEL %d\r\n", *id));
  exitCancelArmed = true;
}

struct EndingSignal {
  int number;
  struct sigaction previous;
};
EndingSignal endingSignals[] = {{SIGTERM, {}}, {SIGHUP, {}}, {SIGINT, {}}};

// Our messages are cancelled, then the signal does what it did before we came: a console's
// own handler ends the program through its exit steps, the default ends it at once.
void onEndingSignal(int number, siginfo_t* info, void* context) {
  cancelOwnMessages(1000);
  for (EndingSignal& s : endingSignals) {
    if (s.number != number) continue;
    if ((s.previous.sa_flags & SA_SIGINFO) != 0) {
      s.previous.sa_sigaction(number, info, context);
    } else if (s.previous.sa_handler == SIG_DFL) {
      sigaction(number, &s.previous, nullptr);
      raise(number);
    } else if (s.previous.sa_handler != SIG_IGN) {
      s.previous.sa_handler(number);
    }
  }
}

void atProgramEnd() {
  cancelOwnMessages(1000);
  // The library's reading thread must not call into modules that are being torn down.
  if (connection != nullptr) giveUp(Failure::Gone);
}

// Once, when the first text goes out: by then a console has opened its window and put in
// its own handlers (the window's toolkit only does so where it finds none), which ours end
// with; one put in later replaces ours and ends the program through its exit steps, which
// cancel just the same.
void cancelAtEveryEnd() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(atProgramEnd);
  for (EndingSignal& s : endingSignals) {
    struct sigaction action{};
    action.sa_sigaction = onEndingSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(s.number, &action, &s.previous);
  }
}

// --- the daemon this program started ----------------------------------------------------------

pid_t peerProcess(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) return 0;
  return peer.pid;
}

// The daemon writes its process number beside its socket; the socket's peer may be the
// parent that started it and has since ended.
pid_t daemonProcess(const std::string& socketPath) {
  const std::string folder = socketPath.substr(0, socketPath.rfind('/'));
  FILE* file = std::fopen((folder + "/pid/speech-dispatcher.pid").c_str(), "r");
  int pid = 0;
  if (file != nullptr) {
    if (std::fscanf(file, "%d", &pid) != 1) pid = 0;
    std::fclose(file);
  }
  if (pid > 0 && kill(pid, 0) == 0) return pid;
  return peerProcess(watchFd);
}

std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* folder = opendir(tasks.c_str())) {
    while (const dirent* task = readdir(folder)) {
      if (task->d_name[0] == '.') continue;
      FILE* list = std::fopen((tasks + "/" + task->d_name + "/children").c_str(), "r");
      if (list == nullptr) continue;
      for (int child; std::fscanf(list, "%d", &child) == 1;) children.push_back(child);
      std::fclose(list);
    }
    closedir(folder);
  }
  return children;
}

// A daemon that cannot play waits for its output module, which waits for a sound server
// that is not there, and so does not end on SIGTERM by itself: its modules, ours too since
// we started it, are ended first, and the daemon at last if it still lingers.
void stopOurDaemon() {
  if (ourDaemon <= 0) return;
  const pid_t daemon = ourDaemon;
  ourDaemon = 0;
  kill(daemon, SIGTERM);
  kill(daemon, SIGCONT);  // a stopped one takes it when it goes on
  for (const pid_t module : childrenOf(daemon)) kill(module, SIGKILL);
  const auto start = Clock::now();
  while (kill(daemon, 0) == 0 && Clock::now() - start < seconds(2)) std::this_thread::sleep_for(milliseconds(20));
  if (kill(daemon, 0) == 0) kill(daemon, SIGKILL);
}

bool configure(SPDConnection* c) {
  c->callback_begin = onBegin;
  c->callback_end = onEnd;
  c->callback_cancel = onCancel;
  return lib.notificationOn(c, SPD_BEGIN) == 0 && lib.notificationOn(c, SPD_END) == 0 &&
         lib.notificationOn(c, SPD_CANCEL) == 0 && lib.dataMode(c, SPD_DATA_TEXT) == 0;
}

bool connect(const std::string& socketPath, Clock::duration limit) {
  using Opened = std::pair<SPDConnection*, bool>;
  const auto opened = within<Opened>(limit, [socketPath]() -> Opened {
    char* error = nullptr;
    std::string path = socketPath;
    SPDConnectionAddress address{SPD_METHOD_UNIX_SOCKET, path.data(), nullptr, 0, nullptr};
    SPDConnection* c = lib.open2("korali", "main", nullptr, SPD_MODE_THREADED,
                                 path.empty() ? nullptr : &address, 1, &error);
    std::free(error);
    return {c, c != nullptr && configure(c)};
  }, [](Opened& late) {
    // The daemon answered after all, when it was already given up.
    if (late.first != nullptr) lib.close(late.first);
  });
  if (!opened || opened->first == nullptr) {
    lastFailure = opened ? Failure::NoDaemon : Failure::Hung;
    return false;
  }
  connection = opened->first;
  watchFd = fcntl(connection->socket, F_DUPFD_CLOEXEC, 0);
  if (!opened->second) {
    giveUp(Failure::NoDaemon);
    return false;
  }
  return true;
}

}  // namespace

std::string serviceName() { return "o speech-dispatcher"; }

bool open(Listener l, const char*) {
  listener.store(l);
  if (alive()) return true;
  close();  // a daemon that went away since
  if (!load()) {
    lastFailure = Failure::NoLibrary;
    return false;
  }
  const std::string socketPath = socketToConnect();
  const bool running = someoneListens(socketPath);
  if (!connect(socketOfThisSession(), running ? kReplyLimit : kSpawnLimit)) return false;
  if (!running) ourDaemon = daemonProcess(socketPath);
  lastFailure = Failure::None;
  armExitCancel();
  return connection != nullptr;
}

void close(bool unusable) {
  if (unusable) stopOurDaemon();
  if (connection == nullptr) return;
  exitCancelArmed = false;
  SPDConnection* c = connection;
  const bool closed = within<bool>(kReplyLimit, [c] {
                        lib.close(c);
                        return true;
                      }).has_value();
  if (!closed) givenUp().push_back(c);
  connection = nullptr;
  if (watchFd >= 0) ::close(watchFd);
  watchFd = -1;
}

bool isOpen() { return connection != nullptr; }

Failure failure() { return lastFailure; }

// The daemon's end of the socket closed: a look that reads nothing the client's thread
// waits for.
bool alive() {
  if (connection == nullptr) return false;
  pollfd watched{watchFd, POLLRDHUP, 0};
  if (poll(&watched, 1, 0) < 0) return true;
  if ((watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0) return true;
  lastFailure = Failure::Gone;
  return false;
}

bool answers() {
  if (!alive()) return false;
  // Any request does; this one changes nothing.
  return guarded<bool>(kReplyLimit, [](SPDConnection* c) { return lib.dataMode(c, SPD_DATA_TEXT) == 0; })
      .value_or(false);
}

std::vector<Voice> voices() {
  const auto listed = guarded<std::vector<Voice>>(kListLimit, [](SPDConnection* c) {
    std::vector<Voice> out;
    SPDVoice** list = lib.listVoices(c);
    if (list == nullptr) return out;
    for (SPDVoice** v = list; *v != nullptr; ++v) {
      const auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
      out.push_back({text((*v)->name), text((*v)->language), text((*v)->variant)});
    }
    lib.freeVoices(list);
    return out;
  }, Socket::leftForTheCall);
  return listed.value_or(std::vector<Voice>{});
}

bool setVoice(const std::string& name) {
  return guarded<bool>(kReplyLimit, [name](SPDConnection* c) { return lib.voice(c, name.c_str()) == 0; })
      .value_or(false);
}

bool setLanguage(const std::string& language) {
  return guarded<bool>(kReplyLimit, [language](SPDConnection* c) { return lib.language(c, language.c_str()) == 0; })
      .value_or(false);
}

bool setRate(int rate) {
  return guarded<bool>(kReplyLimit, [rate](SPDConnection* c) { return lib.rate(c, rate) == 0; }).value_or(false);
}

// Message priority, the one for a program's own messages: our lines queue behind each other
// (text priority would cancel all but the last), and the daemon speaks every client's texts
// one at a time, so ours wait for a screen reader's, which speaks at that priority too, and
// never sound over it. A text or notification of another client being spoken gives way.
int say(const std::string& utf8Text) {
  if (!alive()) return -1;
  cancelAtEveryEnd();
  const Clock::duration limit = kReplyLimit + seconds(utf8Text.size() / kBytesPerSecond);
  return guarded<int>(limit, [utf8Text](SPDConnection* c) { return lib.say(c, SPD_MESSAGE, utf8Text.c_str()); })
      .value_or(-1);
}

bool cancel() {
  if (!alive()) return false;
  return guarded<bool>(kReplyLimit, [](SPDConnection* c) { return lib.cancel(c) == 0; }).value_or(false);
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
