// The SAPI 5 voices' cases that hold whichever service speaks: a private speech-dispatcher
// on Linux, the fake in-process COM voice on Windows.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/sapi/Sapi5Cases.h"
#include "tests/support/Environment.h"

namespace korali {
namespace testing {

std::unique_ptr<SystemVoiceService> Sapi5::service;

// Both variables are set before the service starts, so a service that reads them at its start
// finds them. One service serves the whole suite, so its counters keep what earlier cases added.
void Sapi5::SetUpTestSuite() {
  setEnvironment("KORALI_CONSOLE", "headless");
  setEnvironment("KORALI_AUDIO", "null");
  service = startSystemVoiceService();
}

// Instances are told apart by address, and whatever is not &kSapi54 is called Sapi51. A third
// instance needs its own name here, as gtest refuses duplicate names.
std::string sapi5InstanceName(const ::testing::TestParamInfo<const Sapi5Instance*>& info) {
  return info.param == &kSapi54 ? "Sapi54" : "Sapi51";
}

}  // namespace testing

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::Sapi5;

TEST_P(Sapi5, VoiceNumbersOutOfRangeTakeTheFirstVoiceAtTheNormalRate) {
  ASSERT_TRUE(sapi5Start(instance(), 1, 4, 0, ""));
  const auto voices = sapi5Voices();
  ASSERT_GT(voices.size(), 2u);
  EXPECT_EQ(voices.front().language, "pt-BR");
  EXPECT_EQ(sapi5Choice(instance()).serviceRate, 40);

  const int count = static_cast<int>(voices.size());
  struct Case {
    int voice, rate;
    int chosen;
    std::string name;
    int serviceRate;
  };
  // A voice number outside 1 to count gives voice 1 with an empty name and drops the rate too: 5
  // ends as 0. A valid number keeps ten times its rate, held to 100: -3 gives -30, and 15 gives
  // 100, not 150.
  for (const Case& c : {Case{0, 5, 1, "", 0}, Case{count + 1, -3, 1, "", 0},
                        Case{count, -3, count, voices.back().name, -30}, Case{2, 15, 2, voices[1].name, 100}}) {
    ASSERT_TRUE(sapi5Start(instance(), c.voice, c.rate, 0, "")) << c.voice;
    const Sapi5Choice choice = sapi5Choice(instance());
    EXPECT_EQ(choice.voice, c.chosen) << c.voice;
    EXPECT_EQ(choice.name, c.name) << c.voice;
    EXPECT_EQ(choice.serviceRate, c.serviceRate) << c.voice;
  }
}

TEST_P(Sapi5, EveryTextIsSpokenAndEndsEvenEmptyOrLookingLikeMarkup) {
  ASSERT_TRUE(sapi5Start(instance(), 1, 0, 0, ""));
  // The count runs on from earlier cases, so only the difference belongs to this one.
  const int spokenBefore = service->textsSpoken();
  for (const char* text : {"", "<b>Rede</b> & <speak>segura", "Sinal 70%"}) {
    sapi5Speak(instance(), text);
    EXPECT_TRUE(endsWithin(milliseconds(5000))) << text;
  }
  EXPECT_EQ(service->textsSpoken() - spokenBefore, 3);
  EXPECT_EQ(sapi5Trouble(instance()), "");
}

TEST_P(Sapi5, IsSpeakingWaitsAtMost20MsAndPostsOneWakeUpPerCall) {
  ASSERT_TRUE(sapi5Start(instance(), 1, -10, 0, ""));
  sapi5Speak(instance(), testing::longSpeech(40));
  // Reading the count also restarts it, or the passes below could not each find 1. This read drops
  // what was posted earlier.
  testing::postedStillSpeaking();
  for (int i = 0; i < 3; ++i) {
    const auto before = Clock::now();
    const bool speaking = sapi5IsSpeaking(instance());
    EXPECT_LT(Clock::now() - before, milliseconds(50));  // 20 ms and the time to look
    ASSERT_TRUE(speaking);
    EXPECT_EQ(testing::postedStillSpeaking(), 1);
  }
}

TEST_P(Sapi5, StopSilencesAtOnceAndWaits50MsAlsoWithNothingQueued) {
  ASSERT_TRUE(sapi5Start(instance(), 1, -10, 0, ""));
  for (int i = 0; i < 3; ++i) sapi5Speak(instance(), "Rede segura, sinal de setenta por cento, autenticação aberta.");
  ASSERT_TRUE(sapi5IsSpeaking(instance()));
  // Round 0 stops the queued texts; round 1 finds nothing left and must still take 50 ms. In
  // Sapi5SpeechdTest the same call returns true when the daemon no longer answers.
  for (int round = 0; round < 2; ++round) {
    const auto before = Clock::now();
    EXPECT_FALSE(sapi5Stop(instance()));
    EXPECT_GE(Clock::now() - before, milliseconds(50));
    EXPECT_FALSE(sapi5IsSpeaking(instance())) << round;
  }
}

TEST_P(Sapi5, AnOutputFileCannotBeServed) {
  EXPECT_FALSE(sapi5Start(instance(), 1, 0, 0, "out.wav"));
}

INSTANTIATE_TEST_SUITE_P(Instances, Sapi5, ::testing::Values(&kSapi51, &kSapi54), testing::sapi5InstanceName);

}  // namespace
}  // namespace korali
