// A GoogleTest case with the fixture voice started through the modules' start-up and
// speechStart, and the sound recording from a clean start.
#pragma once

#include <gtest/gtest.h>

#include "tests/speech/VoiceFixture.h"

namespace korali::testing {

// Settings are the fixture voice's followed by extraSettings (which go on in its [TRADUTOR]
// section until they open another one).
class StartedVoice : public ::testing::Test {
 protected:
  void startVoice(const std::string& extraSettings, const std::vector<std::string>& diphones,
                  const std::string& clipsFolder = "");
  void TearDown() override;
  // Runs after the modules' start-up and before speechStart: where a test offers its own
  // servers in place of the ones the modules register.
  virtual void modulesStarted() {}
  void stopVoice();  // speechFinish and the modules' stop, once
  void restartRecording();
  std::vector<std::string> heard() const { return voice.heard(queuedBuffers()); }
  // What speechStart said (a notice that the configured voice cannot be used).
  const std::vector<std::string>& heardAtStart() const { return heardAtStart_; }

  VoiceFixture voice;

 private:
  bool running_ = false;
  std::vector<std::string> heardAtStart_;
};

}  // namespace korali::testing
