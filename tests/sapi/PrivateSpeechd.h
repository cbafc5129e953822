// A speech-dispatcher of the test's own: configuration, socket, runtime and home folders in
// a temporary folder, the espeak-ng module only, sound to libao's null driver (no sound
// card, begin and end sent normally). The process's HOME, XDG_RUNTIME_DIR and
// XDG_CONFIG_HOME point at it, so the code under test and the programs it runs connect to
// it and never to the user's. One per test suite: it takes most of a second to come up.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/TempFolder.h"

namespace korali::testing {

class PrivateSpeechd {
 public:
  PrivateSpeechd();
  ~PrivateSpeechd();
  PrivateSpeechd(const PrivateSpeechd&) = delete;
  PrivateSpeechd& operator=(const PrivateSpeechd&) = delete;

  bool ready() const { return ready_; }
  void kill();  // at once, as a crash would
  void killOutputModule();
  const TempFolder& folder() const { return folder_; }
  int countInLog(const std::string& line) const;
  int textsSpoken() const { return countInLog("Module speak!"); }
  int textsEnded() const { return countInLog("playback thread reporting end"); }

 private:
  TempFolder folder_{"speechd"};
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Points the environment at a folder where no daemon runs and none may be started.
void pointAtNoSpeechd(const TempFolder& folder);

}  // namespace korali::testing
