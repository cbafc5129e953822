// The front door with a system voice configured, whichever service speaks: a key silences it
// at once.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "console/Console.h"
#include "console/ConsoleTesting.h"
#include "speech/SpeechOut.h"
#include "tests/sapi/Sapi5Cases.h"
#include "tests/speech/StartedVoice.h"

namespace korali {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class WithSystemVoice : public testing::StartedVoice, public ::testing::WithParamInterface<const char*> {
 protected:
  static void SetUpTestSuite() { service = testing::startSystemVoiceService(); }
  static void TearDownTestSuite() { service.reset(); }
  static std::unique_ptr<testing::SystemVoiceService> service;
};

std::unique_ptr<testing::SystemVoiceService> WithSystemVoice::service;

TEST_P(WithSystemVoice, AKeySilencesTheServiceWithin100Ms) {
  ASSERT_TRUE(service->ready());
  service->serve(voice.root() + "/config");
  startVoice(testing::systemVoiceSettings(GetParam(), "-10"), {});
  speakLine(testing::longSpeech(30));
  console::sleepAndPump(100);
  ASSERT_TRUE(isSpeaking()) << "the line should still be sounding";
  console::testing::typeKeys("x");
  const auto before = Clock::now();
  while (isSpeaking()) {
  }
  // The cancel goes out within 100 ms of the key; the stop then waits its 50 ms.
  EXPECT_LT(Clock::now() - before, milliseconds(150));
  EXPECT_FALSE(sapi5IsSpeaking(std::string(GetParam()) == "54" ? kSapi54 : kSapi51));
}

INSTANTIATE_TEST_SUITE_P(Types, WithSystemVoice, ::testing::Values("5", "54"),
                         [](const auto& info) { return std::string("TIPOSAPI") + info.param; });

}  // namespace
}  // namespace korali
