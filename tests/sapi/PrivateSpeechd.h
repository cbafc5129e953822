// A speech-dispatcher of the test's own: configuration, socket, runtime and home folders in
// a temporary folder, the espeak-ng module only, sound to libao's null driver (no sound
// card, begin and end sent normally). The process's XDG_RUNTIME_DIR points at it, so the
// code under test and the programs it runs connect to it and never to the user's; its
// XDG_CONFIG_HOME (the given one, else the daemon's) forbids clients to start a daemon.
// One per test suite: it takes most of a second to come up.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/sapi/SystemVoiceService.h"
#include "tests/support/TempFolder.h"

namespace korali::testing {

// How the daemon's sound goes out: to the null driver (begin and end sent normally), or to a
// sound server that is not there, as on a machine without sound (begin sent, never end).
enum class SpeechdSound { null, missing };

class PrivateSpeechd {
 public:
  explicit PrivateSpeechd(const std::string& configHome = "", SpeechdSound sound = SpeechdSound::null);
  ~PrivateSpeechd();
  PrivateSpeechd(const PrivateSpeechd&) = delete;
  PrivateSpeechd& operator=(const PrivateSpeechd&) = delete;

  bool ready() const { return ready_; }
  void kill();  // at once, as a crash would
  void killOutputModule();
  void stop();    // SIGSTOP: it keeps its socket and answers nothing
  void resume();
  std::string socketPath() const { return folder_.file("run/speech-dispatcher/speechd.sock"); }
  const TempFolder& folder() const { return folder_; }
  int countInLog(const std::string& line) const;
  int textsSpoken() const { return countInLog("Module speak!"); }
  int textsEnded() const { return countInLog("playback thread reporting end"); }
  long samplesPlayed() const;  // how much sound the daemon has made so far

 private:
  TempFolder folder_{"speechd"};
  pid_t pid_ = -1;
  bool ready_ = false;
};

// The daemon as the service of the SAPI 5 voice's common cases.
class SpeechdService final : public SystemVoiceService {
 public:
  bool ready() const override { return daemon.ready(); }
  int textsSpoken() const override { return daemon.textsSpoken(); }
  void serve(const std::string& configHome) const override;

  PrivateSpeechd daemon;
};

// Whether a process with this number still runs (and is not a zombie).
bool processRuns(pid_t pid);

// Points the environment at the daemon of the folder (none when the folder is not a
// PrivateSpeechd's), and at a configuration folder (the given one, else one in the folder)
// by which no other may be started.
void useSpeechdIn(const TempFolder& folder, const std::string& configHome = "");

}  // namespace korali::testing
