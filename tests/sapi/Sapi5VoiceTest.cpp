// The SAPI 5 voices against a private speech-dispatcher of the suite's own.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "console/Console.h"
#include "platform/messages/MessageQueue.h"
#include "sapi/Sapi5Voice.h"
#include "speech/SpeechServer.h"
#include "platform/system/Text.h"
#include "tests/sapi/PrivateSpeechd.h"
#include "tests/sapi/SsipClient.h"
#include "tests/support/Environment.h"

namespace korali {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string longText() { return testing::longSpeech(40); }

// The reason the voice gives for not being heard holds these words.
bool troubleSays(const Sapi5Instance& instance, const char* utf8Words) {
  return sapi5Trouble(instance).find(platform::cp1252(utf8Words)) != std::string::npos;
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

// The service lists every voice also with each of its variants ("Portuguese (Brazil)+Adam"):
// VOZ counts voices, so 2 is another voice, not the first one's first variant.
TEST_P(Sapi5, VoiceNumbersCountVoicesNotTheirVariants) {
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
TEST_P(Sapi5, OurTextsTakeTheirTurnByPriority) {
  struct Case {
    const char* otherPriority;
    int otherReport;  // how the other program's long text ends
  };
  for (const Case& c : {Case{"message", 702}, Case{"text", 703}, Case{"notification", 703}}) {
    testing::SsipClient other(daemon->socketPath(), c.otherPriority);
    ASSERT_TRUE(other.connected());
    ASSERT_TRUE(sapi5Start(instance(), 1, 0, 0, ""));
    const int theirs = other.say(testing::longSpeech(20));
    ASSERT_TRUE(other.waitFor(theirs, 701, milliseconds(5000))) << c.otherPriority;
    const int spokenBefore = daemon->textsSpoken();
    sapi5Speak(instance(), "Rede um");
    sapi5Speak(instance(), "Rede dois");
    EXPECT_TRUE(endsWithin(milliseconds(15000))) << c.otherPriority;
    ASSERT_TRUE(other.waitFor(theirs, c.otherReport, milliseconds(15000))) << c.otherPriority;
    EXPECT_EQ(daemon->textsSpoken() - spokenBefore, 2) << c.otherPriority;
    EXPECT_EQ(sapi5Trouble(instance()), "") << c.otherPriority;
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
  EXPECT_EQ(sapi5Trouble(instance()), "");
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

INSTANTIATE_TEST_SUITE_P(Instances, Sapi5, ::testing::Values(&kSapi51, &kSapi54),
                         [](const auto& info) { return info.param == &kSapi54 ? "Sapi54" : "Sapi51"; });

}  // namespace
}  // namespace korali
