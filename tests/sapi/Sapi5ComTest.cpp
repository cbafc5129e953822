// The SAPI 5 voices on Windows' speech service, through COM, with the fake in-process voice:
// what reaches the voice (its texts in UTF-16, the flags, the voice and rate chosen, the
// purges), its events ending our wait, and a voice that fails handing over to the built-in
// voice, which says why once.
#include <windows.h>
#include <sapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/ConsoleTesting.h"
#include "platform/system/Text.h"
#include "speech/BuiltinReader.h"
#include "speech/SpeechOut.h"
#include "tests/sapi/FakeComVoice.h"
#include "tests/sapi/Sapi5Cases.h"
#include "tests/speech/StartedVoice.h"
#include "tests/support/Environment.h"

namespace korali {
namespace {

using std::chrono::milliseconds;
using testing::ComVoiceFault;
using testing::ComVoiceToken;
using testing::FakeComVoice;

class Sapi5OnCom : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::setEnvironment("KORALI_CONSOLE", "headless");
    testing::setEnvironment("KORALI_AUDIO", "null");
  }
  void TearDown() override {
    sapi5Stop(kSapi51);
    sapi5Finish(kSapi51);
  }
};

TEST_F(Sapi5OnCom, ALineArrivesInUtf16AsyncAndLiteralAndItsEndEventEndsTheWait) {
  FakeComVoice voice;
  ASSERT_TRUE(sapi5Start(kSapi51, 1, 0, 0, ""));
  struct Case {
    const char* utf8;
    const wchar_t* received;
  };
  const Case cases[] = {
      {"Autenticação aberta, sinal 70%", L"Autenticação aberta, sinal 70%"},
      {"", L" "},
      {"<speak>Rede</speak> & \"Café\"", L"<speak>Rede</speak> & \"Café\""},
      {"Preço: 5 €", L"Preço: 5 €"},
  };
  for (const Case& c : cases) {
    sapi5Speak(kSapi51, platform::utf8ToCp1252(c.utf8));
    EXPECT_LT(testing::timeToEnd(kSapi51, milliseconds(5000)), milliseconds(5000)) << c.utf8;
    EXPECT_EQ(voice.speaking(), 0) << c.utf8;
  }
  const auto texts = voice.texts();
  ASSERT_EQ(texts.size(), std::size(cases));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].text, std::wstring(cases[i].received)) << cases[i].utf8;
    EXPECT_EQ(texts[i].flags, static_cast<DWORD>(SPF_ASYNC | SPF_IS_NOT_XML)) << cases[i].utf8;
  }
  EXPECT_EQ(sapi5Trouble(kSapi51), "");
}

// The list puts Brazilian Portuguese voices first, keeping the system's order otherwise (a
// voice of several languages counts by its first); VOZ numbers that list, and the rate is
// SAPI's own, as on Linux. The volume is the user's.
TEST_F(Sapi5OnCom, VozNumbersTheVoicesBrazilianPortugueseFirstAndTheRateIsSapis) {
  FakeComVoice voice;
  ASSERT_TRUE(sapi5Start(kSapi51, 1, 0, 0, ""));
  std::vector<std::string> listed;
  for (const auto& v : sapi5Voices()) listed.push_back(v.name + " " + v.language);
  EXPECT_EQ(listed, (std::vector<std::string>{"Microsoft Maria Desktop pt-BR", "Microsoft Daniel pt-BR",
                                              "Microsoft David Desktop en-US", "Microsoft Helia Desktop pt-PT",
                                              "Microsoft Zira Desktop en-US"}));
  struct Case {
    int voz, velocidade;
    const wchar_t* chosen;
    long rate;
  };
  for (const Case& c : {Case{1, 4, L"Microsoft Maria Desktop", 4}, Case{2, -3, L"Microsoft Daniel", -3},
                        Case{4, 15, L"Microsoft Helia Desktop", 10}, Case{5, -10, L"Microsoft Zira Desktop", -10},
                        Case{6, 7, L"Microsoft Maria Desktop", 0}, Case{0, -7, L"Microsoft Maria Desktop", 0}}) {
    ASSERT_TRUE(sapi5Start(kSapi51, c.voz, c.velocidade, 0, "")) << c.voz;
    EXPECT_EQ(voice.voice(), std::wstring(c.chosen)) << c.voz;
    EXPECT_EQ(voice.rate(), c.rate) << c.voz;
    sapi5Speak(kSapi51, "Rede");
    EXPECT_EQ(voice.texts().back().voice, std::wstring(c.chosen)) << c.voz;
  }
  EXPECT_FALSE(voice.volumeSet());
}

TEST_F(Sapi5OnCom, WithoutABrazilianPortugueseVoiceVoz1IsTheFirstInstalled) {
  FakeComVoice voice({{L"Microsoft David Desktop", L"409"}, {L"Microsoft Hedda Desktop", L"407"}});
  ASSERT_TRUE(sapi5Start(kSapi51, 1, 0, 0, ""));
  EXPECT_EQ(voice.voice(), L"Microsoft David Desktop");
}

// A stop purges once, synchronously: nothing is left sounding or queued when it returns, and
// the end the voice then reports of the purged text is not taken for another's.
TEST_F(Sapi5OnCom, AStopPurgesEverythingAtOnce) {
  FakeComVoice voice;
  ASSERT_TRUE(sapi5Start(kSapi51, 1, -10, 0, ""));
  for (int i = 0; i < 3; ++i) sapi5Speak(kSapi51, testing::longSpeech(2));
  ASSERT_TRUE(sapi5IsSpeaking(kSapi51));
  EXPECT_FALSE(sapi5Stop(kSapi51));
  EXPECT_EQ(voice.purges(), 1);
  EXPECT_EQ(voice.speaking(), 0);
  EXPECT_FALSE(sapi5IsSpeaking(kSapi51));
  sapi5Speak(kSapi51, testing::longSpeech(1));
  EXPECT_TRUE(sapi5IsSpeaking(kSapi51));
  EXPECT_LT(testing::timeToEnd(kSapi51, milliseconds(5000)), milliseconds(5000));
  EXPECT_EQ(sapi5Trouble(kSapi51), "");
}

// Each instance creates its own runtime's voice class, and releases it when finished.
TEST_F(Sapi5OnCom, EachInstanceCreatesItsOwnVoiceClass) {
  FakeComVoice voice;
  for (const Sapi5Instance* instance : {&kSapi51, &kSapi54}) {
    ASSERT_TRUE(sapi5Start(*instance, 2, 0, 0, "")) << instance->voiceClass;
    const std::wstring voiceClass = voice.voiceClass();
    const std::string created(voiceClass.begin(), voiceClass.end());  // ASCII
    EXPECT_EQ(created, instance->voiceClass);
    EXPECT_EQ(voice.voice(), L"Microsoft Daniel") << instance->voiceClass;
    EXPECT_EQ(voice.voicesAlive(), 1);
    sapi5Finish(*instance);
    EXPECT_EQ(voice.voicesAlive(), 0);
  }
}

// A voice that fails: the built-in voice says why, once, then every line from the one that
// could not be spoken on.
struct Failing {
  const char* name;
  ComVoiceFault fault;
  std::vector<ComVoiceToken> tokens;
  // What the built-in voice says at the start, and with each of the two lines (UTF-8).
  std::vector<std::string> atStart, first, second;
};

const std::string kStopped = "A voz do sistema parou: o serviço de fala do Windows ";
const std::string kUnusable = "A voz do sistema não pôde ser usada: o serviço de fala do Windows ";
const std::string kGoesOn = ". Continua a voz interna.";

const Failing kFailing[] = {
    {"SpeakFails", ComVoiceFault::speakFails, testing::usualComVoices(), {},
     {kStopped + "falhou ao falar" + kGoesOn, "Rede um"}, {"Rede dois"}},
    {"NoVoices", ComVoiceFault::none, {}, {kUnusable + "não tem vozes" + kGoesOn}, {"Rede um"}, {"Rede dois"}},
    {"NoEndEvent", ComVoiceFault::neverEnds, testing::usualComVoices(), {}, {},
     {kStopped + "começou a falar e não terminou; o som não está saindo" + kGoesOn, "Rede dois"}},
};

class FailingComVoice : public testing::StartedVoice, public ::testing::WithParamInterface<Failing> {
 protected:
  // What the built-in voice says for these texts.
  std::vector<std::string> builtinSaying(const std::vector<std::string>& utf8Texts) {
    restartRecording();
    for (const auto& text : utf8Texts) readWithBuiltinVoice(platform::utf8ToCp1252(text));
    return heard();
  }
};

TEST_P(FailingComVoice, TheBuiltInVoiceTakesOverAndSaysWhyOnce) {
  const Failing& c = GetParam();
  FakeComVoice voice(c.tokens, c.fault);
  startVoice(testing::systemVoiceSettings("5"), {});
  std::vector<std::vector<std::string>> heardNow{heardAtStart()};
  for (const char* line : {"Rede um", "Rede dois"}) {
    restartRecording();
    speakLine(line);
    waitPendingSpeech();
    heardNow.push_back(heard());
  }
  EXPECT_EQ(heardNow[0], builtinSaying(c.atStart));
  EXPECT_EQ(heardNow[1], builtinSaying(c.first));
  EXPECT_EQ(heardNow[2], builtinSaying(c.second));
  EXPECT_FALSE(builtinSaying({"Rede dois"}).empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, FailingComVoice, ::testing::ValuesIn(kFailing),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korali
