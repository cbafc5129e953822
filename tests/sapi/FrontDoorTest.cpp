// The front door with a system voice configured: a key resets the SAPI 4 engine at once, and
// a service that dies mid-report hands over to the built-in voice, which says so once.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/ConsoleTesting.h"
#include "platform/system/Text.h"
#include "sapi/Sapi4Voice.h"
#include "sapi/Sapi5Voice.h"
#include "speech/BuiltinReader.h"
#include "speech/SpeechOut.h"
#include "tests/sapi/FakeEngine.h"
#include "tests/sapi/PrivateSpeechd.h"
#include "tests/sapi/Sapi5Cases.h"
#include "tests/speech/StartedVoice.h"

namespace korali {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The engine's audio is reset 50 ms after the key; the voice then waits a little longer
// before it reports silence.
class WithSapi4 : public testing::StartedVoice {};

TEST_F(WithSapi4, AKeyResetsTheEngineAudioWithin100Ms) {
  testing::engineLog = testing::EngineLog{};
  testing::engineLog.holdTexts = true;
  useSapi4Engine(std::make_unique<testing::FakeEngine>());
  startVoice(testing::systemVoiceSettings("4"), {});
  speakLine("Rede segura");
  ASSERT_TRUE(isSpeaking());
  console::testing::typeKeys("x");
  const auto before = Clock::now();
  while (isSpeaking()) {
  }
  EXPECT_EQ(testing::engineLog.resets, 1);
  EXPECT_LT(testing::engineLog.resetAt - before, milliseconds(100));
  EXPECT_EQ(pendingTexts(), 0);
}

class LostService : public testing::StartedVoice {
 protected:
  // What the built-in voice says when the system voice stops being heard for this reason.
  std::vector<std::string> noticeSaying(const char* utf8Why) {
    restartRecording();
    readWithBuiltinVoice(platform::cp1252(std::string("A voz do sistema parou: ") + utf8Why +
                                          ". Continua a voz interna."));
    return heard();
  }
};

TEST_F(LostService, TheBuiltInVoiceTakesOverAndSaysWhyOnce) {
  testing::PrivateSpeechd own(voice.root() + "/config");
  ASSERT_TRUE(own.ready());
  startVoice(testing::systemVoiceSettings("5"), {});
  speakLine("Rede um");
  waitPendingSpeech();
  EXPECT_TRUE(heard().empty());
  own.kill();

  restartRecording();
  speakLine("Rede dois");
  const auto second = heard();
  restartRecording();
  speakLine("Rede tres");
  const auto third = heard();

  const auto notice = noticeSaying("o speech-dispatcher foi encerrado");
  readWithBuiltinVoice("Rede dois");
  auto expectedSecond = heard();
  restartRecording();
  readWithBuiltinVoice("Rede tres");
  EXPECT_FALSE(notice.empty());
  EXPECT_EQ(second, expectedSecond);
  EXPECT_EQ(third, heard());
}

// A key while the daemon has stopped answering: the stop gives up within seconds, and the
// next line is the built-in voice's, after the reason.
TEST_F(LostService, AKeyWhileTheDaemonIsStoppedEndsTheWaitWithinSeconds) {
  testing::PrivateSpeechd own(voice.root() + "/config");
  ASSERT_TRUE(own.ready());
  startVoice(testing::systemVoiceSettings("5", "-10"), {});
  speakLine(testing::longSpeech(30));
  console::sleepAndPump(100);
  ASSERT_TRUE(isSpeaking());
  own.stop();
  console::testing::typeKeys("x");
  const auto before = Clock::now();
  while (isSpeaking() && Clock::now() - before < std::chrono::seconds(20)) {
  }
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(10));
  discardPendingKeys();
  restartRecording();
  speakLine("Rede dois");
  const auto spoken = heard();
  const auto notice = noticeSaying("o speech-dispatcher não responde");
  readWithBuiltinVoice("Rede dois");
  EXPECT_FALSE(notice.empty());
  EXPECT_EQ(spoken, heard());
  own.resume();
}

}  // namespace
}  // namespace korali
