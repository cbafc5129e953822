// The SAPI 4 voice: its rules against an engine of the test's own, then the in-process
// engine on the capture sound device and into a WAV file.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>

#include "console/Console.h"
#include "console/ConsoleTesting.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioTesting.h"
#include "sapi/Sapi4Voice.h"
#include "tests/sapi/FakeEngine.h"
#include "tests/speech/VoiceFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Environment.h"

namespace korali {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Checks the SAPI 4 voice twice over: its own rules against a fake engine that writes what it
// receives into the global engineLog, then real synthesis against recorded sound buffers or a WAV
// file. Each test starts the voice, hands it texts with sapi4Speak and compares what came out at
// the other end. The console must be up first, because a waiting key changes what sapi4Speak does.
// TearDown finishes the voice before the console goes, also after a test that finished it itself
// or whose start failed.
class Sapi4Rules : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::setEnvironment("KORALI_CONSOLE", "headless");
    testing::setEnvironment("KORALI_AUDIO", "null");
    testing::engineLog = testing::EngineLog{};
    console::consoleStart();
    console::testing::useInProcessKeys();
  }
  void TearDown() override {
    sapi4Finish();
    console::consoleStop();
    console::testing::resetConsole();
  }
  // The engine has to be handed over before sapi4Start, which uses it. A failed ASSERT here only
  // leaves this helper, so the calling test runs on.
  static void start(int voice = 1, int rate = 0, int pitch = 0) {
    useSapi4Engine(std::make_unique<testing::FakeEngine>());
    ASSERT_TRUE(sapi4Start(voice, rate, pitch, ""));
  }
};

TEST_F(Sapi4Rules, VoiceNumbersPickModesAndOnlyNonZeroSpeedAndPitchAreSet) {
  struct Case {
    int voice, rate, pitch;
    std::size_t mode;
    std::vector<int> speeds, pitches;
  };
  // Voice numbers count from 1 and modes from 0: 2 gives mode 1 and 3 gives mode 2. Numbers
  // outside the list are held to its ends, so 0 gives mode 0 and 9 gives mode 2. Negative speeds
  // and pitches pass unchanged; only zero is left out.
  for (const Case& c : {Case{0, 0, 0, 0, {}, {}}, Case{2, 180, 0, 1, {180}, {}}, Case{3, 0, 70, 2, {}, {70}},
                        Case{9, -5, -2, 2, {-5}, {-2}}}) {
    // Speeds and pitches pile up in the log: without this, the 180 of the second case would still
    // be there in the third, which expects none.
    testing::engineLog = testing::EngineLog{};
    start(c.voice, c.rate, c.pitch);
    EXPECT_EQ(testing::engineLog.mode, c.mode) << c.voice;
    EXPECT_EQ(testing::engineLog.speeds, c.speeds) << c.voice;
    EXPECT_EQ(testing::engineLog.pitches, c.pitches) << c.voice;
    sapi4Finish();
  }
}

TEST_F(Sapi4Rules, TextsAreTrimmedBlanksDroppedAndASingleDigitGetsAFullStop) {
  start();
  // Eight texts go in and six come out. Trimming comes before the digit rule, so " 0\t" becomes
  // "0" and then "0."; "77" and "a" stay as they are.
  for (const char* text : {"7", " 0\t", "77", "   ", "", "\r\n Rede segura \r\n", "a", "<b>"}) sapi4Speak(text);
  EXPECT_EQ(testing::engineLog.texts, (std::vector<std::string>{"7.", "0.", "77", "Rede segura", "a", "<b>"}));
}

TEST_F(Sapi4Rules, APendingKeyDropsTheText) {
  start();
  console::testing::typeKeys("x");
  sapi4Speak("Rede segura");
  EXPECT_TRUE(testing::engineLog.texts.empty());
}

TEST_F(Sapi4Rules, ATextTooLongForTheBufferGoesOverInPiecesCutAtBlanks) {
  start();
  // The running number makes every word different, so a lost, repeated or swapped piece shows in
  // the joined text.
  std::string text;
  while (text.size() < 150000) text += "palavra" + std::to_string(text.size()) + " ";
  sapi4Speak(text);
  ASSERT_EQ(testing::engineLog.texts.size(), 3u);
  std::string joined;
  for (const auto& piece : testing::engineLog.texts) {
    EXPECT_LT(piece.size(), 64000u);
    if (!joined.empty()) {
      // The cut falls before a blank, which then opens the next piece; that is why the pieces join
      // without a separator.
      EXPECT_EQ(piece.front(), ' ');  // no word is cut
    }
    joined += piece;
  }
  text.pop_back();  // the trailing blank is trimmed
  EXPECT_EQ(joined, text);
}

// Around the buffer's size: the longest text that fits with its zero is 63,999 bytes.
TEST_F(Sapi4Rules, TextsAtTheBuffersSizeFitWithTheirZero) {
  start();
  struct Case {
    std::size_t length;
    std::size_t pieces;
  };
  // With its zero, 63,999 bytes fill 64,000 exactly. One byte more forces a cut at the only blank,
  // at index 32,000, which leaves two pieces of 32,000 bytes.
  for (const Case& c : {Case{63999, 1}, Case{64000, 2}, Case{64001, 2}}) {
    testing::engineLog.texts.clear();
    std::string text(c.length, 'a');
    text[c.length / 2] = ' ';  // one blank to cut at
    sapi4Speak(text);
    ASSERT_EQ(testing::engineLog.texts.size(), c.pieces) << c.length;
    std::string joined;
    for (const auto& piece : testing::engineLog.texts) joined += piece;
    EXPECT_EQ(joined, text) << c.length;
  }
}

TEST_F(Sapi4Rules, TextOnlyIgnoresAudioStillSoundingAndStopClearsBoth) {
  start();
  sapi4Speak("Rede segura");
  EXPECT_FALSE(sapi4IsSpeaking(true));
  EXPECT_TRUE(sapi4IsSpeaking(false));
  // Calling the sink by hand stands for the engine reporting the end of its audio; until then the
  // finished text still counts as sounding.
  testing::engineLog.sink->AudioStop();
  EXPECT_FALSE(sapi4IsSpeaking(false));

  // Held texts stay pending, so the stop below has both counted texts and active audio to clear,
  // and must reset the engine.
  testing::engineLog.holdTexts = true;
  sapi4Speak("Rede aberta");
  sapi4Speak("Rede fechada");
  EXPECT_EQ(pendingTexts(), 2);
  EXPECT_TRUE(sapi4IsSpeaking(true));
  sapi4Stop();
  EXPECT_EQ(testing::engineLog.resets, 1);
  EXPECT_EQ(pendingTexts(), 0);
  EXPECT_FALSE(audioActive());
  EXPECT_FALSE(sapi4IsSpeaking(false));
}

TEST_F(Sapi4Rules, StopWithoutAudioOnlyClearsTheCountersAndAnEngineErrorStops) {
  start();
  testing::engineLog.holdTexts = true;
  sapi4Speak("Rede aberta");
  // The audio ends while the text is still pending, so the stop finds nothing sounding and leaves
  // the engine alone.
  testing::engineLog.sink->AudioStop();
  sapi4Stop();
  EXPECT_EQ(testing::engineLog.resets, 0);
  EXPECT_EQ(pendingTexts(), 0);

  testing::engineLog.holdTexts = false;
  sapi4Speak("Rede aberta");
  // Set after the first text was accepted: its audio is still active when the second fails, so the
  // stop that follows resets the engine.
  testing::engineLog.failTextData = 1;
  sapi4Speak("Rede fechada");
  EXPECT_EQ(testing::engineLog.resets, 1);
  EXPECT_FALSE(sapi4IsSpeaking(false));
}

// Shares the setup but not start(): these tests call sapi4Start directly, without installing the
// fake.
class EspeakEngineTest : public Sapi4Rules {};

// Reads 16-bit little-endian samples and ignores an odd last byte. A sample of exactly 1000 still
// counts as silence, 1001 does not; no bytes at all give false.
bool audible(const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8);
    if (sample > 1000 || sample < -1000) return true;
  }
  return false;
}

TEST_F(EspeakEngineTest, ModesPutBrazilianPortugueseFirstAndLeaveOutOutsideVoicePackages) {
  const auto modes = makeEspeakEngine()->modes();
  ASSERT_GT(modes.size(), 10u);
  EXPECT_EQ(modes.front(), "Portuguese (Brazil)");
  // Being first must come from moving the entry, not from adding a second one.
  EXPECT_EQ(std::count(modes.begin(), modes.end(), "Portuguese (Brazil)"), 1);
}

TEST_F(EspeakEngineTest, SpeaksOnTheSoundDeviceUntilTheAudioEnds) {
  // Recording starts before the voice, so that the opening of the device is among the events.
  platform::testing::startAudioRecording();
  ASSERT_TRUE(sapi4Start(1, 0, 0, ""));
  sapi4Speak("Rede segura, sinal de setenta por cento.");
  EXPECT_FALSE(sapi4IsSpeaking(true));
  std::vector<std::uint8_t> sound;
  for (const auto& e : platform::testing::audioEvents(platform::testing::AudioCall::Buffer))
    sound.insert(sound.end(), e.bytes.begin(), e.bytes.end());
  const auto opened = platform::testing::audioEvents(platform::testing::AudioCall::Open);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].format, (platform::AudioFormat{22050, 16, 1}));
  EXPECT_TRUE(audible(sound));
  EXPECT_GT(sound.size(), 22050u * 2);  // more than a second of speech
  // The null device reports its buffers done at once.
  EXPECT_FALSE(sapi4IsSpeaking(false));
  platform::testing::stopAudioRecording();
}

TEST_F(EspeakEngineTest, AKeyDuringALongTextStopsItsSynthesisAtOnce) {
  platform::testing::startAudioRecording();
  ASSERT_TRUE(sapi4Start(1, 0, 0, ""));
  std::string text;
  for (int i = 0; i < 200; ++i) text += "Rede segura, sinal de setenta por cento. ";
  {
    // The key has to arrive while sapi4Speak is still synthesising; one typed earlier would drop
    // the whole text and leave nothing queued.
    testing::KeyAfterFirstBuffer key;
    sapi4Speak(text);  // some ten minutes of speech
  }
  std::size_t queued = 0;
  for (const auto& e : platform::testing::audioEvents(platform::testing::AudioCall::Buffer)) queued += e.bytes.size();
  EXPECT_GT(queued, 0u);
  // One second is 22,050 samples of 2 bytes, 44,100 bytes, so the limit is 88,200.
  EXPECT_LT(queued, 22050u * 2 * 2);  // not two seconds of it
  sapi4Stop();
  EXPECT_FALSE(sapi4IsSpeaking(false));
  platform::testing::stopAudioRecording();
}

TEST_F(EspeakEngineTest, WritesAWaveFileThroughTheFileDestination) {
  testing::TempFolder folder("sapi4");
  const std::string file = folder.file("fala.wav");
  ASSERT_TRUE(sapi4Start(1, 250, 0, file));
  sapi4Speak("Rede segura");
  sapi4Speak("Rede aberta");
  sapi4Finish();
  const std::string bytes = folder.read("fala.wav");
  platform::WaveImage image;
  ASSERT_TRUE(platform::parseWaveImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image));
  EXPECT_EQ(image.format, (platform::AudioFormat{22050, 16, 1}));
  // The plain WAV header takes 44 bytes; the length it states must cover everything after it, both
  // texts included.
  EXPECT_EQ(image.length, bytes.size() - 44);
  EXPECT_TRUE(audible(std::vector<std::uint8_t>(image.samples, image.samples + image.length)));
}

// Read as markup, the break would add nine seconds of silence.
TEST_F(EspeakEngineTest, MarkupIsReadAsText) {
  testing::TempFolder folder("sapi4");
  const std::string file = folder.file("fala.wav");
  ASSERT_TRUE(sapi4Start(1, 0, 0, file));
  sapi4Speak("Rede <break time=\"9s\"/> segura");
  sapi4Finish();
  const std::string bytes = folder.read("fala.wav");
  platform::WaveImage image;
  ASSERT_TRUE(platform::parseWaveImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image));
  // Two bytes per mono sample: 132,300 bytes at 22,050 Hz would be 3 seconds.
  const double seconds = static_cast<double>(image.length) / (2.0 * image.format.sampleRate);
  EXPECT_GT(seconds, 1.0);  // the words inside the tag are said too
  EXPECT_LT(seconds, 6.0);
}

TEST_F(EspeakEngineTest, AFileThatCannotBeWrittenFailsTheStart) {
  // The start itself must report the bad path, before any text is spoken.
  EXPECT_FALSE(sapi4Start(1, 0, 0, "/nonexistent-folder/fala.wav"));
}

}  // namespace
}  // namespace korali
