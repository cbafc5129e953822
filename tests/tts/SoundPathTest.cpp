// The engine's sound path on a stand-in synthesizer library: loading and the voice lookup,
// the calls made for a text, every sample played once and in order in chunks below two
// seconds, the short last chunk, recovery after a failure, the WAV file (also on a full
// disk, and beside the player's own sound) and the trace.
#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <numeric>
#include <sstream>

#include "console/Console.h"
#include "console/ConsoleTesting.h"
#include "platform/audio/AudioTesting.h"
#include "platform/system/Text.h"
#include "sound/WavPlayer.h"
#include "tests/tts/SoundTesting.h"
#include "tests/support/Environment.h"
#include "tests/support/Libraries.h"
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
  const std::string br4 = (sabiatts() / "br4").string();
  struct Case {
    const char* voiceAt;  // below the TTS folder; nullptr: nowhere
    std::string given;
  };
  const Case cases[] = {{"br4", br4}, {"sabiatts/br4", (sabiatts() / "sabiatts" / "br4").string()}, {nullptr, br4}};
  for (const Case& c : cases) {
    std::filesystem::remove(br4);
    if (c.voiceAt != nullptr) drive_.write(std::string("lumira/sabiatts/") + c.voiceAt, "voice");
    clearCalls();
    EXPECT_EQ(init(), c.voiceAt != nullptr) << "the stand-in, like the real one, needs its voice";
    const Lines log = calls();
    EXPECT_NE(std::find(log.begin(), log.end(), "init " + c.given), log.end()) << c.given;
    std::filesystem::remove_all(sabiatts() / "sabiatts");
  }
}

TEST_F(SoundPath, AMissingLibraryOrEntryPointOrFailedStartMeansNoEngineAndSaysWhichFile) {
  const std::string library = (sabiatts() / korali::testing::synthesizerFileName()).string();
  const std::string voice = (sabiatts() / "br4").string();
  struct Case {
    const char* library;  // the stand-in copied in; nullptr: none
    const char* failInit;
    std::string error;
  };
  const Case cases[] = {
      {nullptr, "", "o sintetizador " + library + " não existe"},
      {"fake_mbrola_incomplete", "", "o sintetizador " + library + " não tem a função appendf0_Phone"},
      {"fake_mbrola", "1", "a voz " + voice + ": não pôde ser carregada"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(library);
    if (c.library != nullptr) installLibrary(c.library);
    korali::testing::setEnvironment("FAKE_MBROLA_FAIL_INIT", c.failInit);
    clearCalls();
    EXPECT_FALSE(init()) << (c.library ? c.library : "none");
    EXPECT_FALSE(mbrolaLoaded());
    EXPECT_EQ(ttsLastError(), platform::cp1252(c.error));
    EXPECT_FALSE(ttsSpeak("casa"));
  }
  EXPECT_EQ(calls(), Lines{"init " + voice}) << "the incomplete library is never called";
}

TEST_F(SoundPath, ABlankTextIsDoneWithoutCallingTheSynthesizer) {
  ASSERT_TRUE(init());
  clearCalls();
  // Text made of blanks counts as spoken, so the result is true although nothing is written or
  // played.
  for (const char* text : {"", "   "}) EXPECT_TRUE(ttsSpeak(text));
  EXPECT_EQ(calls(), Lines{});
  EXPECT_TRUE(audioEvents(AudioCall::Buffer).empty());
}

TEST_F(SoundPath, EveryLineIsWrittenAndEverySamplePlayedOnceAt16kHz) {
  ASSERT_TRUE(init());
  EXPECT_EQ(calls().back(), "setNoError 0");
  // Both settings are switched on to show that the engine's sound ignores them: the format must
  // stay 16000 Hz with 16 bits, and the settings must still be on afterwards.
  setFastPlay(true);
  setCutSpeech(true);
  clearCalls();
  // The same text is run through ttsPhoLines to get the lines the synthesizer should receive. The
  // log is cleared first, so a synthesizer call made here would show up in the comparison too.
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
  korali::testing::setEnvironment("FAKE_MBROLA_SAMPLES", "100000");
  const Lines pho = ttsPhoLines("Casa, sim?");
  ASSERT_TRUE(ttsSpeak("Casa, sim?"));
  const auto played = playedSamples();
  EXPECT_EQ(played.size(), 100000 * soundLines(pho));
  EXPECT_EQ(played, countUpTo(100000 * soundLines(pho)));
  // The player cuts each chunk into 8 KB buffers and a shorter last one, which shows where
  // the chunk ended. Every chunk but the last is the most whole samples below 64000 bytes.
  std::vector<std::size_t> chunks{0};
  for (const auto& buffer : audioEvents(AudioCall::Buffer)) {
    chunks.back() += buffer.bytes.size();
    if (buffer.bytes.size() < 8192) chunks.push_back(0);
  }
  if (chunks.back() == 0) chunks.pop_back();
  ASSERT_GT(chunks.size(), 2u);
  EXPECT_EQ(std::accumulate(chunks.begin(), chunks.end(), std::size_t{0}), 2 * played.size());
  for (std::size_t i = 0; i + 1 < chunks.size(); ++i) ASSERT_EQ(chunks[i], 63998u) << "chunk " << i;
  EXPECT_LE(chunks.back(), 63998u);
}

TEST_F(SoundPath, FewerThan128SamplesArePlayedAs256Bytes) {
  ASSERT_TRUE(init());
  korali::testing::setEnvironment("FAKE_MBROLA_SAMPLES", "1");
  const Lines pho = ttsPhoLines("a");
  ASSERT_LT(pho.size(), 128u);
  ASSERT_TRUE(ttsSpeak("a"));
  std::vector<std::int16_t> expected = countUpTo(soundLines(pho));
  expected.resize(128, 0);
  const auto buffers = audioEvents(AudioCall::Buffer);
  ASSERT_EQ(buffers.size(), 1u);
  EXPECT_EQ(buffers[0].bytes.size(), 256u);
  EXPECT_EQ(playedSamples(), expected);

  // After a long text the engine's chunk is full of sound; the padding is silence all the same.
  korali::testing::setEnvironment("FAKE_MBROLA_SAMPLES", "100000");
  ASSERT_TRUE(ttsSpeak("a"));
  korali::testing::setEnvironment("FAKE_MBROLA_SAMPLES", "1");
  platform::testing::startAudioRecording();
  ASSERT_TRUE(ttsSpeak("a"));
  const auto again = playedSamples();
  ASSERT_EQ(again.size(), 128u);
  EXPECT_EQ(std::count(again.begin(), again.end(), 0), static_cast<std::ptrdiff_t>(128 - soundLines(pho)));
}

// The pause a text opens with is only lag before every line: its silence is neither played
// nor written, and the text's sound is otherwise whole, its own pauses included. Pho lines
// given as they are keep their opening silence.
TEST_F(SoundPath, ATextBeginsWithItsFirstSoundAndPhoLinesKeepTheirOpeningSilence) {
  korali::testing::setEnvironment("FAKE_MBROLA_SILENT_PAUSES", "1");
  ASSERT_TRUE(init());
  const Lines pho = ttsPhoLines("Casa, sim?");
  ASSERT_TRUE(pho.size() > 2 && pho[1].starts_with("_ ")) << "the text opens with a pause";
  std::vector<std::int16_t> whole;  // the stand-in's samples: zeros for pauses, else the count
  std::int16_t next = 1;
  for (const auto& line : pho) {
    if (line.empty() || line[0] == ';') continue;
    for (auto n = 16 * std::strtoul(line.c_str() + line.find(' '), nullptr, 10); n > 0; --n) {
      whole.push_back(line[0] == '_' ? 0 : next);
      if (line[0] != '_') next = static_cast<std::int16_t>(next % 30000 + 1);
    }
  }
  const std::vector<std::int16_t> fromFirstSound(std::find(whole.begin(), whole.end(), 1), whole.end());
  ASSERT_LT(fromFirstSound.size(), whole.size());
  ASSERT_NE(std::find(fromFirstSound.begin(), fromFirstSound.end(), 0), fromFirstSound.end()) << "the comma's pause";

  const struct {
    bool toFile, asPhoLines;
    const std::vector<std::int16_t>& heard;
  } cases[] = {{false, false, fromFirstSound}, {true, false, fromFirstSound}, {false, true, whole}};
  for (const auto& c : cases) {
    const std::string out = c.toFile ? drive_.file("out.wav") : "";
    ttsSetOutputFile(out);
    ASSERT_TRUE(init());  // a fresh stand-in, counting from 1
    platform::testing::startAudioRecording();
    ASSERT_TRUE(c.asPhoLines ? ttsSpeakPhoLines(pho) : ttsSpeak("Casa, sim?"));
    ttsFinish();
    const auto samples = c.toFile ? samplesOf(drive_.read("out.wav").substr(44)) : playedSamples();
    EXPECT_EQ(samples, c.heard) << "to a file " << c.toFile << ", pho lines " << c.asPhoLines;
  }
}

TEST_F(SoundPath, AFailedWriteOrReadRestartsTheSynthesizerAndTheRestIsSpoken) {
  const std::string init = "init " + (sabiatts() / "br4").string();
  for (const char* failing : {"FAKE_MBROLA_FAIL_WRITE", "FAKE_MBROLA_FAIL_READ"}) {
    ASSERT_TRUE(this->init());
    korali::testing::setEnvironment(failing, "k");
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
    korali::testing::unsetEnvironment(failing);
    EXPECT_TRUE(ttsSpeak("Casa")) << "the restarted synthesizer speaks";
    ttsFinish();
  }
}

TEST_F(SoundPath, AWaveFileGetsEverySampleAndItsExactSizeWhenFinished) {
  const std::string out = drive_.file("out.wav");
  // The output file has to be named before init, which creates it with a bare header of 44 bytes.
  ttsSetOutputFile(out);
  ASSERT_TRUE(init());
  EXPECT_EQ(drive_.read("out.wav").size(), 44u);
  EXPECT_NE(calls().back(), "setNoError 0");
  const Lines pho = ttsPhoLines("Casa, sim?");
  ASSERT_TRUE(ttsSpeak("Casa, sim?"));
  // A second text is added to the same file, which is why twice the samples are expected.
  ASSERT_TRUE(ttsSpeak("Casa, sim?"));
  EXPECT_FALSE(ttsIsSpeaking());
  // Stopping must not cost any samples, since they are already meant for the file and not for a
  // player.
  ttsStop();
  // The sizes in the header are checked only after this call, once the total is known.
  ttsFinish();
  EXPECT_TRUE(audioEvents(AudioCall::Open).empty()) << "nothing is played";
  const std::string wav = drive_.read("out.wav");
  const std::size_t samples = 2 * expectedSamples(pho);
  ASSERT_EQ(wav.size(), 44 + 2 * samples);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own 8 bytes at the start: 44 - 8 = 36, plus 2 bytes for each
  // sample.
  EXPECT_EQ(le32(wav, 4), 36 + 2 * samples);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(wav, 24), 16000u);
  EXPECT_EQ(le32(wav, 28), 32000u);
  // Two 16-bit fields are read at once: 2 bytes per sample frame in the low half and 16 bits per
  // sample in the high half.
  EXPECT_EQ(le32(wav, 32), 2u | 16u << 16);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(le32(wav, 40), 2 * samples);
  EXPECT_EQ(samplesOf(wav.substr(44)), countUpTo(samples));
}

// Between the start and the end of a WAV file its name may be set anew, or come to stand for
// another file: the header is finished in the file the TTS created, once, and no other file
// is written into.
TEST_F(SoundPath, TheWaveFileFinishedIsTheOneStartedAndNoOtherIsWrittenInto) {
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
         // Moved away, not removed: Windows keeps a loaded library's file.
         std::filesystem::rename(sabiatts() / korali::testing::synthesizerFileName(), drive_.file("moved"));
       },
       true, "notes.txt"},
      {"no name", [] { ttsSetOutputFile(""); }, false, "notes.txt"},
#ifndef _WIN32  // Windows lets no other file take the name of one that is open
      {"the name taken by another file",
       [&] {
         drive_.write("spare.txt", "notas");
         std::filesystem::rename(drive_.file("spare.txt"), drive_.file("out.wav"));
       },
       false, "out.wav"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    installLibrary("fake_mbrola");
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

// A full disk is a file-size limit, which Windows does not have.
#ifndef _WIN32
// Files may grow only to `bytes` while it lives, as on a full disk: a write past that fails
// instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : previousSignal_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    const rlimit limit{bytes, previous_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  void (*previousSignal_)(int);
  rlimit previous_{};
};

TEST_F(SoundPath, ATextTheWaveFileCannotTakeFails) {
  ttsSetOutputFile(drive_.file("out.wav"));
  ASSERT_TRUE(init());
  korali::testing::setEnvironment("FAKE_MBROLA_SAMPLES", "100000");
  {
    const FileSizeLimit full(64 * 1024);
    EXPECT_FALSE(ttsSpeak("Casa"));
  }
  EXPECT_TRUE(ttsSpeak("Casa")) << "with room again the next text is written";
}
#endif

// The player may be sounding something else (a clip) while the TTS writes its file.
TEST_F(SoundPath, WritingAFileNeitherReportsNorStopsThePlayersSound) {
  korali::testing::setEnvironment("SDL_AUDIODRIVER", "dummy");  // plays at real-time pace
  ASSERT_TRUE(platform::testing::selectAudioBackend(platform::testing::kSystemSound));
  ttsSetOutputFile(drive_.file("out.wav"));
  ASSERT_TRUE(init());
  std::vector<unsigned char> clip(44 + 5 * 11025, 128);  // five seconds
  buildWaveHeader(clip.data(), 5 * 11025, 11025, 8, 1);
  playImage(clip.data());
  ASSERT_TRUE(isPlaying());
  EXPECT_FALSE(ttsIsSpeaking());
  ttsStop();
  EXPECT_TRUE(isPlaying()) << "the clip plays on";
  stopPlaying();
  korali::testing::unsetEnvironment("SDL_AUDIODRIVER");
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
  // An empty name ends the trace before the file is read and before ttsPhoLines is called again
  // for the expected text.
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
