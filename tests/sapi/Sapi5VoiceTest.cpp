// The SAPI 5 voices against a private speech-dispatcher of the suite's own.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "console/Console.h"
#include "platform/messages/MessageQueue.h"
#include "sapi/Sapi5Voice.h"
#include "speech/SpeechServer.h"
#include "tests/sapi/PrivateSpeechd.h"
#include "tests/support/Environment.h"

namespace korali {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Long enough to keep the voice busy for seconds, also with a sound output that is not paced.
std::string longText() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Rede segura, sinal de setenta por cento, autenticação aberta. ";
  return text;
}

// Polls as the dispatcher does, up to the limit; the time it took for speech to end.
Clock::duration timeToEnd(const Sapi5Instance& instance, milliseconds limit) {
  const auto start = Clock::now();
  while (sapi5IsSpeaking(instance) && Clock::now() - start < limit) console::sleepAndPump(10);
  return Clock::now() - start;
}

class Sapi5 : public ::testing::TestWithParam<const Sapi5Instance*> {
 protected:
  static void SetUpTestSuite() {
    testing::setEnvironment("KORALI_CONSOLE", "headless");
    testing::setEnvironment("KORALI_AUDIO", "null");
    daemon = std::make_unique<testing::PrivateSpeechd>();
  }
  static void TearDownTestSuite() { daemon.reset(); }
  void SetUp() override { ASSERT_TRUE(daemon->ready()); }
  void TearDown() override {
    sapi5Stop(instance());
    sapi5Finish(instance());
  }

  const Sapi5Instance& instance() const { return *GetParam(); }

  bool endsWithin(milliseconds limit) { return timeToEnd(instance(), limit) < limit; }

  static int postedStillSpeaking() {
    int count = 0;
    platform::Message m;
    while (platform::peekMessage(m, 0, true)) count += m.message == 2980;
    return count;
  }

  static std::unique_ptr<testing::PrivateSpeechd> daemon;
};

std::unique_ptr<testing::PrivateSpeechd> Sapi5::daemon;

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
  const int spokenBefore = daemon->textsSpoken();
  for (const char* text : {"", "<b>Rede</b> & <speak>segura", "Sinal 70%"}) {
    sapi5Speak(instance(), text);
    EXPECT_TRUE(endsWithin(milliseconds(5000))) << text;
  }
  EXPECT_EQ(daemon->textsSpoken() - spokenBefore, 3);
  EXPECT_FALSE(sapi5Lost(instance()));
}

// Read as markup, the text would sound as long as "Rede"; read literally, the words inside
// the tags are said too.
TEST_P(Sapi5, MarkupIsReadLiterally) {
  ASSERT_TRUE(sapi5Start(instance(), 1, 0, 0, ""));
  const auto soundOf = [&](const char* text) {
    const long before = daemon->samplesPlayed();
    sapi5Speak(instance(), text);
    EXPECT_TRUE(endsWithin(milliseconds(5000))) << text;
    return daemon->samplesPlayed() - before;
  };
  const long plain = soundOf("Rede");
  ASSERT_GT(plain, 0);
  EXPECT_GT(soundOf("<emphasis level=\"strong\" nome=\"rede segura aberta\">Rede</emphasis>"), 3 * plain);
}

TEST_P(Sapi5, IsSpeakingWaitsAtMost20MsAndPostsOneWakeUpPerCall) {
  ASSERT_TRUE(sapi5Start(instance(), 1, -10, 0, ""));
  sapi5Speak(instance(), longText());
  postedStillSpeaking();
  for (int i = 0; i < 3; ++i) {
    const auto before = Clock::now();
    const bool speaking = sapi5IsSpeaking(instance());
    EXPECT_LT(Clock::now() - before, milliseconds(50));  // 20 ms and the time to look
    ASSERT_TRUE(speaking);
    EXPECT_EQ(postedStillSpeaking(), 1);
  }
}

TEST_P(Sapi5, StopSilencesAtOnceAndWaits50MsAlsoWithNothingQueued) {
  ASSERT_TRUE(sapi5Start(instance(), 1, -10, 0, ""));
  for (int i = 0; i < 3; ++i) sapi5Speak(instance(), "Rede segura, sinal de setenta por cento, autenticação aberta.");
  ASSERT_TRUE(sapi5IsSpeaking(instance()));
  for (int round = 0; round < 2; ++round) {
    const auto before = Clock::now();
    EXPECT_FALSE(sapi5Stop(instance()));
    EXPECT_GE(Clock::now() - before, milliseconds(50));
    EXPECT_FALSE(sapi5IsSpeaking(instance())) << round;
  }
}

TEST_P(Sapi5, AnOutputFileCannotBeServed) {
  EXPECT_FALSE(sapi5Start(instance(), 1, 0, 0, daemon->folder().file("out.wav")));
}

TEST(Sapi5Service, StartFailsWithinTwoSecondsWhenNoServiceRunsOrMayStart) {
  testing::TempFolder home("speechd-none");
  testing::useSpeechdIn(home);
  const auto before = Clock::now();
  EXPECT_FALSE(sapi5Start(kSapi51, 1, 0, 0, ""));
  EXPECT_LT(Clock::now() - before, milliseconds(2000));
  EXPECT_FALSE(sapi5IsSpeaking(kSapi51));
}

TEST(Sapi5Service, AServiceKilledMidSpeechEndsTheSpeechAndIsReportedLost) {
  testing::PrivateSpeechd own;
  ASSERT_TRUE(own.ready());
  ASSERT_TRUE(sapi5Start(kSapi51, 1, -10, 0, ""));
  sapi5Speak(kSapi51, longText());
  ASSERT_TRUE(sapi5IsSpeaking(kSapi51));
  EXPECT_FALSE(sapi5Lost(kSapi51));
  own.kill();
  // Texts to a daemon that has gone away are refused, and do not end the program.
  for (int i = 0; i < 3; ++i) sapi5Speak(kSapi51, "Rede aberta");
  EXPECT_TRUE(sapi5Lost(kSapi51));
  EXPECT_LT(timeToEnd(kSapi51, milliseconds(5000)), milliseconds(1000));
  sapi5Finish(kSapi51);
}

// A daemon whose output module died takes texts and never ends them.
TEST(Sapi5Service, ATextThatNeverEndsIsBoundByAnEstimateOfItsLength) {
  testing::PrivateSpeechd own;
  ASSERT_TRUE(own.ready());
  ASSERT_TRUE(sapi5Start(kSapi51, 1, 0, 0, ""));
  own.killOutputModule();
  std::this_thread::sleep_for(milliseconds(200));
  sapi5Speak(kSapi51, "um");
  const auto took = timeToEnd(kSapi51, milliseconds(8000));
  EXPECT_GT(took, milliseconds(1500));
  EXPECT_LT(took, milliseconds(8000));
  EXPECT_TRUE(sapi5Lost(kSapi51));
  sapi5Finish(kSapi51);
}

INSTANTIATE_TEST_SUITE_P(Instances, Sapi5, ::testing::Values(&kSapi51, &kSapi54),
                         [](const auto& info) { return info.param == &kSapi54 ? "Sapi54" : "Sapi51"; });

}  // namespace
}  // namespace korali
