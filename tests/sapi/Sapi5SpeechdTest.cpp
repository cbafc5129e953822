// The SAPI 5 voices on speech-dispatcher: its voice variants, its priorities beside other
// clients, its sound, and a daemon that is missing, killed, stopped or cannot sound.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/sapi/PrivateSpeechd.h"
#include "tests/sapi/Sapi5Cases.h"
#include "tests/sapi/SsipClient.h"
#include "tests/support/Environment.h"

namespace korali {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::timeToEnd;
using testing::troubleSays;

std::string longText() { return testing::longSpeech(40); }

// The common cases' suite, with the daemon that serves it.
class Sapi5OnSpeechd : public testing::Sapi5 {
 protected:
  static testing::PrivateSpeechd& daemon() { return static_cast<testing::SpeechdService&>(*service).daemon; }
};

// The service lists every voice also with each of its variants ("Portuguese (Brazil)+Adam"):
// VOZ counts voices, so 2 is another voice, not the first one's first variant.
TEST_P(Sapi5OnSpeechd, VoiceNumbersCountVoicesNotTheirVariants) {
  ASSERT_TRUE(sapi5Start(instance(), 1, 0, 0, ""));
  const auto voices = sapi5Voices();
  ASSERT_GT(voices.size(), 2u);
  EXPECT_LT(voices.size(), 1000u);  // some hundred voices, not their 13,000 variants
  for (const auto& v : voices) EXPECT_EQ(v.name.find('+'), std::string::npos) << v.name;
  ASSERT_TRUE(sapi5Start(instance(), 2, 0, 0, ""));
  EXPECT_EQ(sapi5Choice(instance()).name, voices[1].name);
  EXPECT_FALSE(voices[1].name.starts_with(voices[0].name));
}

// Our texts queue at message priority: they wait for a screen reader's (also message
// priority) and never cut it short, they stop what another program says at text
// priority, and each of ours is spoken, none cancelled by the next.
TEST_P(Sapi5OnSpeechd, OurTextsTakeTheirTurnByPriority) {
  struct Case {
    const char* otherPriority;
    int otherReport;  // how the other program's long text ends
  };
  for (const Case& c : {Case{"message", 702}, Case{"text", 703}, Case{"notification", 703}}) {
    testing::SsipClient other(daemon().socketPath(), c.otherPriority);
    ASSERT_TRUE(other.connected());
    ASSERT_TRUE(sapi5Start(instance(), 1, 0, 0, ""));
    const int theirs = other.say(testing::longSpeech(20));
    ASSERT_TRUE(other.waitFor(theirs, 701, milliseconds(5000))) << c.otherPriority;
    const int spokenBefore = daemon().textsSpoken();
    sapi5Speak(instance(), "Rede um");
    sapi5Speak(instance(), "Rede dois");
    EXPECT_TRUE(endsWithin(milliseconds(15000))) << c.otherPriority;
    ASSERT_TRUE(other.waitFor(theirs, c.otherReport, milliseconds(15000))) << c.otherPriority;
    EXPECT_EQ(daemon().textsSpoken() - spokenBefore, 2) << c.otherPriority;
    EXPECT_EQ(sapi5Trouble(instance()), "") << c.otherPriority;
  }
}

// Read as markup, the text would sound as long as "Rede"; read literally, the words inside
// the tags are said too.
TEST_P(Sapi5OnSpeechd, MarkupIsReadLiterally) {
  ASSERT_TRUE(sapi5Start(instance(), 1, 0, 0, ""));
  const auto soundOf = [&](const char* text) {
    const long before = daemon().samplesPlayed();
    sapi5Speak(instance(), text);
    EXPECT_TRUE(endsWithin(milliseconds(5000))) << text;
    return daemon().samplesPlayed() - before;
  };
  const long plain = soundOf("Rede");
  ASSERT_GT(plain, 0);
  EXPECT_GT(soundOf("<emphasis level=\"strong\" nome=\"rede segura aberta\">Rede</emphasis>"), 3 * plain);
}

TEST(Sapi5Service, StartFailsWithinTwoSecondsWhenNoServiceRunsOrMayStart) {
  testing::TempFolder home("speechd-none");
  testing::useSpeechdIn(home);
  const auto before = Clock::now();
  EXPECT_FALSE(sapi5Start(kSapi51, 1, 0, 0, ""));
  EXPECT_LT(Clock::now() - before, milliseconds(2000));
  EXPECT_TRUE(troubleSays(kSapi51, "não está rodando")) << sapi5Trouble(kSapi51);
  EXPECT_FALSE(sapi5IsSpeaking(kSapi51));
}

TEST(Sapi5Service, AServiceKilledMidSpeechEndsTheSpeechAndIsReportedGone) {
  testing::PrivateSpeechd own;
  ASSERT_TRUE(own.ready());
  ASSERT_TRUE(sapi5Start(kSapi51, 1, -10, 0, ""));
  sapi5Speak(kSapi51, longText());
  ASSERT_TRUE(sapi5IsSpeaking(kSapi51));
  EXPECT_EQ(sapi5Trouble(kSapi51), "");
  own.kill();
  // Texts to a daemon that has gone away are refused, and do not end the program.
  for (int i = 0; i < 3; ++i) sapi5Speak(kSapi51, "Rede aberta");
  EXPECT_TRUE(troubleSays(kSapi51, "foi encerrado")) << sapi5Trouble(kSapi51);
  EXPECT_LT(timeToEnd(kSapi51, milliseconds(5000)), milliseconds(1000));
  sapi5Finish(kSapi51);
}

// A daemon without a sound device begins a text and never ends it: the text's own deadline
// from its begin (2.3 s for "um") bounds the wait.
TEST(Sapi5Service, ATextBegunAndNeverEndedIsBoundByAnEstimateOfItsLength) {
  testing::PrivateSpeechd own("", testing::SpeechdSound::missing);
  ASSERT_TRUE(own.ready());
  ASSERT_TRUE(sapi5Start(kSapi51, 1, 0, 0, ""));
  sapi5Speak(kSapi51, "um");
  const auto took = timeToEnd(kSapi51, milliseconds(15000));
  EXPECT_GT(took, milliseconds(2000));
  EXPECT_LT(took, milliseconds(15000));
  EXPECT_TRUE(troubleSays(kSapi51, "não terminou")) << sapi5Trouble(kSapi51);
  sapi5Finish(kSapi51);
}

// A daemon stopped (SIGSTOP) keeps its socket and answers nothing: at the start, in the
// middle of a text and at a stop, the voice gives up within a few seconds.
TEST(Sapi5Service, ADaemonThatStopsAnsweringIsGivenUpWithinSeconds) {
  testing::PrivateSpeechd own;
  ASSERT_TRUE(own.ready());
  own.stop();
  auto before = Clock::now();
  EXPECT_FALSE(sapi5Start(kSapi51, 1, 0, 0, ""));
  EXPECT_LT(Clock::now() - before, milliseconds(10000));
  EXPECT_TRUE(troubleSays(kSapi51, "não responde")) << sapi5Trouble(kSapi51);
  own.resume();

  for (const bool stopAfter : {false, true}) {
    ASSERT_TRUE(sapi5Start(kSapi51, 1, -10, 0, "")) << stopAfter;
    sapi5Speak(kSapi51, longText());
    ASSERT_TRUE(sapi5IsSpeaking(kSapi51));
    own.stop();
    before = Clock::now();
    if (stopAfter) {
      EXPECT_TRUE(sapi5Stop(kSapi51));
    } else {
      EXPECT_LT(timeToEnd(kSapi51, milliseconds(15000)), milliseconds(10000));
    }
    EXPECT_LT(Clock::now() - before, milliseconds(10000)) << stopAfter;
    EXPECT_TRUE(troubleSays(kSapi51, "não responde")) << sapi5Trouble(kSapi51);
    EXPECT_FALSE(sapi5IsSpeaking(kSapi51));
    sapi5Finish(kSapi51);
    // Going on later, the daemon does not speak the text it was given: it was cancelled.
    own.resume();
    std::this_thread::sleep_for(milliseconds(500));
    const long played = own.samplesPlayed();
    std::this_thread::sleep_for(milliseconds(1000));
    EXPECT_EQ(own.samplesPlayed(), played) << stopAfter;
  }
}

INSTANTIATE_TEST_SUITE_P(Instances, Sapi5OnSpeechd, ::testing::Values(&kSapi51, &kSapi54), testing::sapi5InstanceName);

}  // namespace
}  // namespace korali
