// The TTS does not keep a report line waiting: `korali-tts` and espeak-ng speak the same line
// into WAV files, and the first sample above a tenth of the line's peak comes little later in
// ours. A long strong r (Rede, RSSI) and vowels that swelled above their level inside a
// diphone (the @ of segura, the o of nove) had put it 20 to 150 ms behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/system/Text.h"
#include "tests/support/ChildProcess.h"
#include "tests/tts/ReportLines.h"
#include "tests/tts/TtsTesting.h"
#include "tts/TtsEngine.h"

namespace korali::tts {
namespace {

// The goal is 10 ms, which `make bench` shows for each kind of line; "Rede aberta" is about
// 20 ms behind (espeak-ng's strong r grows louder towards the vowel, ours stays level).
constexpr double kMostBehindMs = 25;

// Milliseconds before the first sample above a tenth of the peak of a 16-bit WAV file.
std::optional<double> firstSoundMs(const std::string& bytes) {
  platform::WaveImage wave;
  if (!platform::parseWaveImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), wave) ||
      wave.format.bitsPerSample != 16 || wave.format.channels != 1) {
    return std::nullopt;
  }
  std::vector<int> magnitudes;
  for (std::size_t i = 0; i + 1 < wave.length; i += 2) {
    magnitudes.push_back(std::abs(static_cast<std::int16_t>(wave.samples[i] | wave.samples[i + 1] << 8)));
  }
  const int peak = magnitudes.empty() ? 0 : *std::max_element(magnitudes.begin(), magnitudes.end());
  for (std::size_t i = 0; i < magnitudes.size(); ++i) {
    if (peak > 0 && 10 * magnitudes[i] > peak) return 1000.0 * static_cast<double>(i) / wave.format.sampleRate;
  }
  return std::nullopt;
}

class FirstSound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::loadInstalledData()) << ttsLastError();
    ttsSetFactors(0.8, 1.0);
  }

  // The program's first sound for the text, given the options that end in its WAV option.
  std::optional<double> firstSound(const std::string& program, std::vector<std::string> arguments,
                                   const std::string& text) const {
    const korali::testing::EnvironmentChanges environment = {
        "KORALI_AUDIO=null", "KORALI_CONSOLE=headless", "XDG_CONFIG_HOME=" + folder_.file("config"),
        "XDG_STATE_HOME=" + folder_.file("state")};
    arguments.push_back(folder_.file("line.wav"));
    arguments.push_back(text);
    const auto run = korali::testing::runProgram(program, arguments, "", environment);
    if (run.exitCode != 0) return std::nullopt;
    return firstSoundMs(folder_.read("line.wav"));
  }

  // The first phoneme the front end gives the line.
  static std::string firstPhoneme(const std::string& line) {
    for (const std::string& pho : ttsPhoLines(line)) {
      if (!pho.empty() && pho[0] != ';' && pho[0] != '_') return pho.substr(0, pho.find(' '));
    }
    return {};
  }

  testing::TempFolder folder_{"tts-first-sound"};
};

// Lines that begin with a stop are left out: the closure of a stop after a pause is silence
// or a voice bar, as long as it is inside a word, where espeak-ng's starts at the release.
TEST_F(FirstSound, ReportLinesThatDoNotBeginWithAStopSoundAboutAsSoonAsEspeakNgs) {
  static const std::set<std::string> stops = {"p", "b", "t", "d", "k", "g", "tx", "dj"};
  const std::vector<std::string> all = testing::reportLines();
  int measured = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i >= 15 && i % 9 != 0) continue;  // every fixed line, and lines of each kind and number
    const std::string& line = all[i];
    if (stops.count(firstPhoneme(line)) != 0) continue;
    const std::string text = platform::cp1252ToUtf8(line);
    const auto ours = firstSound(korali::testing::buildProgram("korali-tts"), {"--wav"}, text);
    const auto theirs = firstSound("espeak-ng", {"-v", "pt-br", "-w"}, text);
    ASSERT_TRUE(ours && theirs) << text;
    EXPECT_LE(*ours, *theirs + kMostBehindMs) << text << ": ours " << *ours << " ms, espeak-ng's " << *theirs;
    ++measured;
  }
  EXPECT_GT(measured, 60);
}

}  // namespace
}  // namespace korali::tts
