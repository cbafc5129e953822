/*
 * Puts the fixture's settings and voice files on disk, starts the modules and speech on them, and
 * undoes that once, in TearDown or earlier when a test calls stopVoice.
 */
#include "tests/speech/StartedVoice.h"

#include "console/ConsoleTesting.h"
#include "platform/audio/AudioTesting.h"
#include "speech/Modules.h"
#include "speech/SpeechOut.h"

namespace korali::testing {

void StartedVoice::startVoice(const std::string& extraSettings, const std::vector<std::string>& diphones,
                              const std::string& clipsFolder) {
  voice.writeSettings(VoiceFixture::voiceSettings() + extraSettings);
  voice.writeVoice(diphones);
  startModules();
  modulesStarted();
  console::testing::useInProcessKeys();
  restartRecording();
  speechStart(0, clipsFolder);
  running_ = true;
  heardAtStart_ = heard();
  // What speechStart said is already kept in heardAtStart_, so a test's own heard() begins empty.
  restartRecording();
}

void StartedVoice::TearDown() { stopVoice(); }

void StartedVoice::stopVoice() {
  // TearDown also comes here after a failed or missing start.
  if (!running_) return;
  running_ = false;
  platform::testing::stopAudioRecording();
  speechFinish();
  stopModules();
  console::testing::resetConsole();
}

void StartedVoice::restartRecording() { platform::testing::startAudioRecording(); }

}  // namespace korali::testing
