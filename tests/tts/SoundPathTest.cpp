// The engine's sound path on a stand-in synthesizer library: loading and the voice lookup,
// the calls made for a text, every sample played once and in order in chunks below two
// seconds, the short last chunk, recovery after a failure, the WAV file and the trace.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "console/Console.h"
#include "console/ConsoleTesting.h"
#include "platform/audio/AudioTesting.h"
#include "platform/system/Text.h"
#include "sound/WavPlayer.h"
#include "tests/tts/SoundTesting.h"
#include "tts/MbrolaLibrary.h"
#include "tts/TtsEngine.h"

namespace korali::tts {
namespace {

using platform::testing::AudioCall;
using platform::testing::audioEvents;
using Lines = std::vector<std::string>;
using namespace testing;  // NOLINT: the fixture helpers

class SoundPath : public FakeSynthesizerTest {};

TEST_F(SoundPath, TheLibraryIsLookedForUnderLumiraAndTheVoiceInThreePlaces) {
  EXPECT_EQ(ttsFolder(), "\\lumira\\sabiatts");
  const std::string folder = drive_.file("lumira/sabiatts");
  struct Case {
    const char* voiceAt;  // below the TTS folder; nullptr: nowhere
    std::string given;
  };
  const Case cases[] = {{"br4", folder + "/br4"}, {"sabiatts/br4", folder + "/sabiatts/br4"},
                        {nullptr, folder + "/br4"}};
  for (const Case& c : cases) {
    std::filesystem::remove(folder + "/br4");
    if (c.voiceAt != nullptr) drive_.write(std::string("lumira/sabiatts/") + c.voiceAt, "voice");
    clearCalls();
    EXPECT_EQ(init(), c.voiceAt != nullptr) << "the stand-in, like the real one, needs its voice";
    const Lines log = calls();
    EXPECT_NE(std::find(log.begin(), log.end(), "init " + c.given), log.end()) << c.given;
    std::filesystem::remove_all(folder + "/sabiatts");
  }
}

TEST_F(SoundPath, AMissingLibraryOrEntryPointOrFailedStartMeansNoEngineAndSaysWhichFile) {
  const std::string folder = drive_.file("lumira/sabiatts");
  struct Case {
    const char* library;  // the stand-in copied in; nullptr: none
    const char* failInit;
    std::string error;
  };
  const Case cases[] = {
      {nullptr, "", "o sintetizador " + folder + "/libmbrola.so não existe"},
      {"libfake_mbrola_incomplete.so", "", "o sintetizador " + folder + "/libmbrola.so não tem a função appendf0_Phone"},
      {"libfake_mbrola.so", "1", "a voz " + folder + "/br4: não pôde ser carregada"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(folder + "/libmbrola.so");
    if (c.library != nullptr) installLibrary(c.library);
    ::setenv("FAKE_MBROLA_FAIL_INIT", c.failInit, 1);
    clearCalls();
    EXPECT_FALSE(init()) << (c.library ? c.library : "none");
    EXPECT_FALSE(mbrolaLoaded());
    EXPECT_EQ(ttsLastError(), platform::cp1252(c.error));
    EXPECT_FALSE(ttsSpeak("casa"));
  }
  EXPECT_EQ(calls(), Lines{"init " + folder + "/br4"}) << "the incomplete library is never called";
}

TEST_F(SoundPath, ABlankTextIsDoneWithoutCallingTheSynthesizer) {
  ASSERT_TRUE(init());
  clearCalls();
  for (const char* text : {"", "   "}) EXPECT_TRUE(ttsSpeak(text));
  EXPECT_EQ(calls(), Lines{});
  EXPECT_TRUE(audioEvents(AudioCall::Buffer).empty());
}

TEST_F(SoundPath, EveryLineIsWrittenAndEverySamplePlayedOnceAt16kHz) {
  ASSERT_TRUE(init());
  EXPECT_EQ(calls().back(), "setNoError 0");
  setFastPlay(true);
  setCutSpeech(true);
  clearCalls();
  const Lines pho = ttsPhoLines("Casa, sim?");
  ASSERT_TRUE(ttsSpeak("Casa, sim?"));
  EXPECT_TRUE(fastPlay());
  EXPECT_TRUE(cutSpeech());

  Lines expected{"reset", "setNoError -63"};
  for (const auto& line : pho) expected.push_back("write " + line);
  expected.push_back("flush");
  EXPECT_EQ(calls(), expected);
  // Played as it is: neither faster nor cut to 8 bits.
  const auto opens = audioEvents(AudioCall::Open);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].format.sampleRate, 16000u);
  EXPECT_EQ(opens[0].format.bitsPerSample, 16);
  EXPECT_EQ(playedSamples(), countUpTo(expectedSamples(pho)));
}

TEST_F(SoundPath, LongSoundGoesToThePlayerInChunksBelowTwoSeconds) {
  ASSERT_TRUE(init());
  // One line alone brings more than a chunk's worth in a single read.
  ::setenv("FAKE_MBROLA_SAMPLES", "100000", 1);
  const Lines pho = ttsPhoLines("Casa, sim?");
  ASSERT_TRUE(ttsSpeak("Casa, sim?"));
  const auto played = playedSamples();
  EXPECT_EQ(played.size(), 100000 * soundLines(pho));
  EXPECT_EQ(played, countUpTo(100000 * soundLines(pho)));
  // A chunk below 64000 bytes fills at most seven of the player's 8 KB buffers.
  int fullRun = 0;
  for (const auto& buffer : audioEvents(AudioCall::Buffer)) {
    fullRun = buffer.bytes.size() == 8192 ? fullRun + 1 : 0;
    ASSERT_LE(fullRun, 7);
  }
}

TEST_F(SoundPath, FewerThan128SamplesArePlayedAs256Bytes) {
  ASSERT_TRUE(init());
  ::setenv("FAKE_MBROLA_SAMPLES", "1", 1);
  const Lines pho = ttsPhoLines("a");
  ASSERT_LT(pho.size(), 128u);
  ASSERT_TRUE(ttsSpeak("a"));
  std::vector<std::int16_t> expected = countUpTo(soundLines(pho));
  expected.resize(128, 0);
  const auto buffers = audioEvents(AudioCall::Buffer);
  ASSERT_EQ(buffers.size(), 1u);
  EXPECT_EQ(buffers[0].bytes.size(), 256u);
  EXPECT_EQ(playedSamples(), expected);
}

TEST_F(SoundPath, AFailedWriteOrReadRestartsTheSynthesizerAndTheRestIsSpoken) {
  const std::string init = "init " + drive_.file("lumira/sabiatts") + "/br4";
  for (const char* failing : {"FAKE_MBROLA_FAIL_WRITE", "FAKE_MBROLA_FAIL_READ"}) {
    ASSERT_TRUE(this->init());
    ::setenv(failing, "k", 1);
    clearCalls();
    const Lines pho = ttsPhoLines("Casa");
    const auto k = std::find_if(pho.begin(), pho.end(), [](const std::string& line) { return line.starts_with("k "); });
    ASSERT_NE(k, pho.end());
    EXPECT_FALSE(ttsSpeak("Casa")) << failing;
    const Lines log = calls();
    const auto failed = std::find(log.begin(), log.end(), "write " + *k);
    ASSERT_NE(failed, log.end()) << failing;
    const auto restart = std::find(failed, log.end(), "close");
    ASSERT_NE(restart, log.end()) << failing;
    EXPECT_EQ(*(restart + 1), init) << failing;
    EXPECT_EQ(log.end()[-2], "write " + pho.back()) << "the lines after the failure are still sent";
    ::unsetenv(failing);
    EXPECT_TRUE(ttsSpeak("Casa")) << "the restarted synthesizer speaks";
    ttsFinish();
  }
}

TEST_F(SoundPath, AWaveFileGetsEverySampleAndItsExactSizeWhenFinished) {
  const std::string out = drive_.file("out.wav");
  ttsSetOutputFile(out);
  ASSERT_TRUE(init());
  EXPECT_EQ(drive_.read("out.wav").size(), 44u);
  EXPECT_NE(calls().back(), "setNoError 0");
  const Lines pho = ttsPhoLines("Casa, sim?");
  ASSERT_TRUE(ttsSpeak("Casa, sim?"));
  ASSERT_TRUE(ttsSpeak("Casa, sim?"));
  EXPECT_FALSE(ttsIsSpeaking());
  ttsStop();
  ttsFinish();
  EXPECT_TRUE(audioEvents(AudioCall::Open).empty()) << "nothing is played";
  const std::string wav = drive_.read("out.wav");
  const std::size_t samples = 2 * expectedSamples(pho);
  ASSERT_EQ(wav.size(), 44 + 2 * samples);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(wav, 4), 36 + 2 * samples);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(wav, 24), 16000u);
  EXPECT_EQ(le32(wav, 28), 32000u);
  EXPECT_EQ(le32(wav, 32), 2u | 16u << 16);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(le32(wav, 40), 2 * samples);
  EXPECT_EQ(samplesOf(wav.substr(44)), countUpTo(samples));
}

// Between the start and the end of a WAV file its name may be set anew, or come to stand for
// another file: the header is finished in the file the TTS created, once, and no other file
// is written into.
TEST_F(SoundPath, TheWaveFileFinishedIsTheOneStartedAndNoOtherIsWrittenInto) {
  const std::string folder = drive_.file("lumira/sabiatts");
  struct Case {
    const char* what;
    std::function<void()> between;  // after speaking, before the end
    bool endByStart;                // a second ttsInit ends the file instead of ttsFinish
    const char* other;              // a file that must still hold "notas"
  };
  const Case cases[] = {
      {"another name", [&] { ttsSetOutputFile(drive_.file("notes.txt")); }, false, "notes.txt"},
      {"another name, and a start that fails",
       [&] {
         ttsSetOutputFile(drive_.file("notes.txt"));
         std::filesystem::remove(folder + "/libmbrola.so");
       },
       true, "notes.txt"},
      {"no name", [] { ttsSetOutputFile(""); }, false, "notes.txt"},
      {"the name taken by another file",
       [&] {
         drive_.write("spare.txt", "notas");
         std::filesystem::rename(drive_.file("spare.txt"), drive_.file("out.wav"));
       },
       false, "out.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    installLibrary("libfake_mbrola.so");
    drive_.write("notes.txt", "notas");
    std::filesystem::remove(drive_.file("out.wav"));
    std::filesystem::remove(drive_.file("started.wav"));
    ttsSetOutputFile(drive_.file("out.wav"));
    ASSERT_TRUE(init());
    std::filesystem::create_hard_link(drive_.file("out.wav"), drive_.file("started.wav"));
    ASSERT_TRUE(ttsSpeak("Casa"));
    c.between();
    if (c.endByStart) {
      EXPECT_FALSE(init());
    } else {
      ttsFinish();
    }
    ttsFinish();
    const std::string wav = drive_.read("started.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(le32(wav, 40), wav.size() - 44);
    EXPECT_EQ(drive_.read(c.other), "notas");
    ttsSetOutputFile("");
  }
}

TEST_F(SoundPath, AnOutputFileThatCannotBeCreatedFailsTheStart) {
  ttsSetOutputFile(drive_.file("no/such/folder/out.wav"));
  EXPECT_FALSE(init());
  EXPECT_EQ(ttsLastError(), platform::cp1252("Arquivo de saída não pode ser criado"));
}

TEST_F(SoundPath, TheTraceGetsEveryPhoListBeforeItIsSynthesised) {
  ttsSetLogFile(drive_.file("trace.txt"));
  ASSERT_TRUE(init());
  ASSERT_TRUE(ttsSpeak("Casa"));
  ASSERT_TRUE(ttsSpeak("sim"));
  ttsSetLogFile("");
  std::string expected;
  for (const char* text : {"Casa", "sim"}) {
    for (const auto& line : ttsPhoLines(text)) expected += line + "\n";
    expected += ";---------------------------------------\n";
  }
  EXPECT_EQ(drive_.read("trace.txt"), expected);
}

}  // namespace
}  // namespace korali::tts
