#include "tests/sapi/PrivateSpeechd.h"
#include "tests/support/Environment.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace korali::testing {
namespace {

// Texts go to the daemon of this folder.
void useRuntimeOf(const TempFolder& folder) {
  std::filesystem::create_directories(folder.path() / "run");
  chmod(folder.file("run").c_str(), 0700);
  testing::setEnvironment("XDG_RUNTIME_DIR", folder.file("run"));
}

// A daemon that goes away is not started again by a client from a configuration folder
// that could be the system's.
void forbidStarting(const std::string& configHome) {
  writeFileAt(std::filesystem::path(configHome) / "speech-dispatcher/speechd.conf", "DisableAutoSpawn\n");
  testing::setEnvironment("XDG_CONFIG_HOME", configHome);
}

// The socket can be there, even accept, before the daemon answers: ready means a reply.
bool answers(const std::string& socketPath) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  const char request[] = "SET SELF CLIENT_NAME test:probe:main\r\n";
  ok = ok && write(fd, request, sizeof request - 1) == static_cast<ssize_t>(sizeof request - 1);
  timeval limit{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char reply[64] = {};
  ok = ok && read(fd, reply, sizeof reply - 1) > 0 && reply[0] == '2';
  close(fd);
  return ok;
}

}  // namespace

PrivateSpeechd::PrivateSpeechd(const std::string& configHome, SpeechdSound sound) {
  // DisableAutoSpawn only keeps a daemon from being started by a client.
  folder_.write("config/speech-dispatcher/speechd.conf",
                "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                "DefaultModule espeak-ng\n"
                "DefaultLanguage \"pt-BR\"\n"
                "AudioOutputMethod \"" + std::string(sound == SpeechdSound::null ? "libao" : "pulse") + "\"\n"
                "DisableAutoSpawn\n"
                "LogDir \"" + folder_.file("log") + "\"\n"
                "LogLevel 4\n");
  folder_.write(".libao", "default_driver=null\n");
  std::filesystem::create_directories(folder_.path() / "log");
  useRuntimeOf(folder_);
  if (configHome.empty()) {
    testing::setEnvironment("XDG_CONFIG_HOME", folder_.file("config"));
  } else {
    forbidStarting(configHome);
  }
  // The daemon and its output module have the folder as home and configuration.
  std::vector<std::string> environment{"HOME=" + folder_.path().string(), "XDG_CONFIG_HOME=" + folder_.file("config"),
                                       "PULSE_SERVER=unix:" + folder_.file("no-sound-server")};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_CONFIG_HOME=") && !entry.starts_with("PULSE_SERVER=")) {
      environment.emplace_back(entry);
    }
  }
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char program[] = "speech-dispatcher";
  char single[] = "-s";
  char timeout[] = "-t";
  // Left behind by a test that dies, it ends itself once no client has come for a while;
  // long enough for a suite's daemon to outlast the tests between those that use it.
  char idle[] = "300";
  char* argv[] = {program, single, timeout, idle, nullptr};
  if (posix_spawnp(&pid_, program, nullptr, nullptr, argv, envp.data()) != 0) {
    pid_ = -1;
    return;
  }
  const std::string socketPath = folder_.file("run/speech-dispatcher/speechd.sock");
  for (int i = 0; i < 250 && !ready_; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ready_ = answers(socketPath);
  }
}

PrivateSpeechd::~PrivateSpeechd() { kill(); }

// The daemon's log names each text handed to the output module and each end of playback.
int PrivateSpeechd::countInLog(const std::string& line) const {
  const std::string log = folder_.read("log/speech-dispatcher.log");
  int count = 0;
  for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
  return count;
}

void PrivateSpeechd::stop() {
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void PrivateSpeechd::resume() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

bool processRuns(pid_t pid) {
  const std::string stat = readFileAt("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

void PrivateSpeechd::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  // Its output module outlives it; the null driver lets it go with the socket.
}

long PrivateSpeechd::samplesPlayed() const {
  const std::string log = folder_.read("log/speech-dispatcher.log");
  const std::string mark = "Sending ";
  long total = 0;
  for (auto at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    total += std::atol(log.c_str() + at + mark.size());
  }
  return total;
}

// The output module is the daemon's child; the daemon goes on without it, saying nothing.
void PrivateSpeechd::killOutputModule() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = readFileAt(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(sd_") == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == pid_) {
      ::kill(std::stoi(name), SIGKILL);
    }
  }
}

void useSpeechdIn(const TempFolder& folder, const std::string& configHome) {
  useRuntimeOf(folder);
  forbidStarting(configHome.empty() ? folder.file("config") : configHome);
}

void SpeechdService::serve(const std::string& configHome) const { useSpeechdIn(daemon.folder(), configHome); }

std::unique_ptr<SystemVoiceService> startSystemVoiceService() { return std::make_unique<SpeechdService>(); }

}  // namespace korali::testing
