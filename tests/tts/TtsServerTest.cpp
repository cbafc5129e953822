// The TTS as speech server type 3: the data files found from the SABIATTS settings, the
// factors of the user's rate and pitch, and korali's front door speaking through it (on the
// stand-in synthesizer), silenced by a key, and the built-in voice when the TTS cannot start.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "platform/audio/AudioTesting.h"
#include "speech/Modules.h"
#include "speech/SpeechOut.h"
#include "speech/TtsServer.h"
#include "tests/speech/StartedVoice.h"
#include "tests/tts/SoundTesting.h"
#include "tests/support/Environment.h"
#include "tests/support/Libraries.h"
#include "tts/TtsEngine.h"

namespace korali {
namespace {

using platform::testing::AudioCall;
using platform::testing::audioEvents;
namespace fs = std::filesystem;

// The expected values follow 0.8 - rate / 15 and 1 + pitch / 11. Rate 3 gives 0.8 - 0.2 = 0.6, so
// a higher rate shortens the sounds, and pitch 5 gives 16 / 11.
TEST(TtsServerFactors, FollowTheRateAndThePitch) {
  const std::pair<int, double> durations[] = {{0, 0.8}, {3, 0.6}, {10, 0.8 - 10 / 15.0}, {-3, 1.0}};
  for (const auto& [rate, factor] : durations) EXPECT_DOUBLE_EQ(ttsDurationFactor(rate), factor) << rate;
  const std::pair<int, double> pitches[] = {{0, 1.0}, {11, 2.0}, {-11, 0.0}, {5, 16 / 11.0}};
  for (const auto& [pitch, factor] : pitches) EXPECT_DOUBLE_EQ(ttsPitchFactor(pitch), factor) << pitch;
}

// The rules file directly in the folder wins if it exists; otherwise the server takes the sabiatts
// subfolder, even though no file is there either. A DIR ending in a backslash must not produce a
// doubled one.
TEST(TtsServerFiles, AreFoundFromTheSettingsOrBesideTheLibrary) {
  struct Case {
    const char* settings;
    const char* present;  // a rules file made under drive C:, or nullptr
    const char* rules;    // the rules file the server takes
  };
  const Case cases[] = {
      {"", "lumira/sabiatts/portug.nrl", "\\lumira\\sabiatts\\portug.nrl"},
      {"", nullptr, "\\lumira\\sabiatts\\sabiatts\\portug.nrl"},
      {"[SABIATTS]\r\nDIR=c:\\voz\r\nBASE=pt\r\n", "voz/pt.nrl", "c:\\voz\\pt.nrl"},
      {"[SABIATTS]\r\nDIR=c:\\voz\\\r\nBASE=pt\r\n", nullptr, "c:\\voz\\sabiatts\\pt.nrl"},
  };
  for (const Case& c : cases) {
    // A new drive for each case keeps the settings and rules files of one from deciding the next.
    testing::TempFolder drive{"tts-server"};
    for (const char* name : {"KORALI_DRIVE_C", "KORALI_WINDOWS_DIR", korali::testing::kConfigHome}) {
      korali::testing::setEnvironment(name, drive.path().string());
    }
    drive.write("Korali/Korali.ini", c.settings);
    if (c.present != nullptr) drive.write(c.present, "");
    // The settings and the rules file must be in place before this call, which looks them up and
    // writes defaults back to the ini file.
    ttsServerStart();
    EXPECT_EQ(ttsDataFile(0), c.rules) << c.settings;
    const std::string base = c.rules;
    // Drops the four characters of ".nrl", so the same stem can be checked with the extension of
    // data file 4.
    const std::string stem = base.substr(0, base.size() - 4);
    EXPECT_EQ(ttsDataFile(4), stem + ".dfn");
    EXPECT_NE(drive.read("Korali/Korali.ini").find("MBROLA_DB=br4"), std::string::npos) << "written back";
  }
}

// The front door with the fixture voice, and the TTS chosen in the settings.
class TtsThroughTheFrontDoor : public testing::StartedVoice {
 protected:
  // Also called again in the middle of a test to restore a removed file, so each step must work
  // when its target already exists.
  void SetUp() override {
    korali::testing::setEnvironment("FAKE_MBROLA_LOG", voice.hostFile("calls.log"));
    const fs::path sabiatts = fs::path(voice.hostFile("c")) / "lumira" / "sabiatts";
    // Comes before the copies because it creates the sabiatts folder they go into.
    tts::testing::installLibrary(voice.hostFile("c"), "fake_mbrola");
    for (const char* ext : {".nrl", ".exc", ".abr", ".pro", ".dfn"}) {
      // Removed first: MinGW's copy_file does not write over a file.
      const fs::path to = sabiatts / (std::string("portug") + ext);
      fs::remove(to);
      fs::copy_file(tts::testing::installedDataFolder() + "/portug" + ext, to);
    }
    testing::writeFileAt(sabiatts / "br4", "voice");
  }
  // The speed text is appended straight after TIPOSAPI=3, so its lines belong to [SERVFALA] and
  // each needs its own line end.
  void start(const std::string& speed = "") {
    startVoice("SAPI=S\r\n[SERVFALA]\r\nTIPOSAPI=3\r\n" + speed, {});
  }
  bool heard16kHz() const {
    const auto opens = audioEvents(AudioCall::Open);
    // all_of is true for an empty list, so without the first check a run that opened no device
    // would pass.
    return !opens.empty() && std::all_of(opens.begin(), opens.end(), [](const auto& e) {
      return e.format.sampleRate == 16000 && e.format.bitsPerSample == 16;
    });
  }
};

TEST_F(TtsThroughTheFrontDoor, ALineIsSpokenWholeWithTheUsersRateAndPitch) {
  start("VELOCIDADE=3\r\nTOM=11\r\n");
  speakLine("Rede segura");
  EXPECT_TRUE(heard16kHz());
  // Sets the factors that VELOCIDADE=3 and TOM=11 should have produced, so the pho lines computed
  // next match the logged ones only if the server used the same.
  tts::ttsSetFactors(0.6, 2.0);
  const auto pho = tts::ttsPhoLines("Rede segura");
  EXPECT_EQ(tts::testing::playedSamples().size(), tts::testing::expectedSamples(pho));
  const std::string log = testing::readFileAt(voice.hostFile("calls.log"));
  // Joined into one string, the lines must appear in the log unbroken and in order, not merely
  // somewhere in it.
  std::string written;
  for (const auto& line : pho) written += "write " + line + "\n";
  EXPECT_NE(log.find(written), std::string::npos) << log;
}

TEST_F(TtsThroughTheFrontDoor, AKeySilencesALongLineAtOnce) {
  start();
  std::string text;
  for (int i = 0; i < 20; ++i) text += "Rede segura, intensidade do sinal cem por cento. ";
  {
    // Lives only around speakLine, so the key can arrive only while this text is being spoken.
    testing::KeyAfterFirstBuffer key;
    speakLine(text);
  }
  EXPECT_FALSE(isSpeaking());
  // Counted in bytes, two per sample. 64000 bytes are two seconds at 16 kHz, so the last check
  // requires a text of over 20 seconds; with a shorter one, little sound would prove nothing about
  // the key.
  const std::size_t whole = 2 * tts::testing::expectedSamples(tts::ttsPhoLines(text));
  EXPECT_TRUE(heard16kHz());
  EXPECT_LT(2 * tts::testing::playedSamples().size(), 64000u) << "no more than the chunk playing when the key came";
  EXPECT_GT(whole, 10 * 64000u);
}

// The settings still choose the TTS; the 11025 Hz device format, instead of 16000, shows that the
// built-in voice spoke.
TEST_F(TtsThroughTheFrontDoor, WithoutTheLibraryOrTheVoiceTheBuiltInVoiceSpeaks) {
  for (const std::string& missing : {korali::testing::synthesizerFileName(), std::string("br4")}) {
    fs::remove(fs::path(voice.hostFile("c")) / "lumira" / "sabiatts" / missing);
    start();
    speakLine("1");
    EXPECT_FALSE(audioEvents(AudioCall::Buffer).empty()) << missing;
    for (const auto& open : audioEvents(AudioCall::Open)) EXPECT_EQ(open.format.sampleRate, 11025u) << missing;
    stopVoice();
    // Puts the removed file back, so the second round lacks only br4 and not the library as well.
    // The voice is stopped first.
    SetUp();
  }
}

}  // namespace
}  // namespace korali
