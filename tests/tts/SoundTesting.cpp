#include "tests/tts/SoundTesting.h"
#include "tests/support/Environment.h"
#include "tests/support/Libraries.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "console/Console.h"
#include "console/ConsoleTesting.h"
#include "platform/audio/AudioTesting.h"
#include "sound/WavPlayer.h"
#include "tts/TtsEngine.h"

namespace korali::tts::testing {

using platform::testing::AudioCall;

void FakeSynthesizerTest::SetUpTestSuite() {
  korali::testing::setEnvironment("KORALI_CONSOLE", "headless");
  console::consoleStart();
  console::testing::useInProcessKeys();
}

// The environment belongs to the whole process, so switches an earlier test left set are cleared
// here before the engine can start.
void FakeSynthesizerTest::SetUp() {
  ASSERT_TRUE(drive_.created());
  const std::string root = drive_.path().string();
  for (const char* name : {"KORALI_DRIVE_C", "KORALI_WINDOWS_DIR", korali::testing::kConfigHome}) korali::testing::setEnvironment(name, root);
  korali::testing::setEnvironment("FAKE_MBROLA_LOG", drive_.file("calls.log"));
  for (const char* name : {"FAKE_MBROLA_SAMPLES", "FAKE_MBROLA_FAIL_WRITE", "FAKE_MBROLA_FAIL_READ",
                           "FAKE_MBROLA_FAIL_INIT", "FAKE_MBROLA_SILENT_PAUSES"}) {
    korali::testing::unsetEnvironment(name);
  }
  installLibrary("fake_mbrola");
  drive_.write("lumira/sabiatts/br4", "voice");
  ASSERT_TRUE(platform::testing::selectAudioBackend("null"));
  wavPlayerStart();
  platform::testing::startAudioRecording();
}

// The engine is finished while the temporary drive still exists, since drive_ is destroyed only
// after TearDown; the output name and the play settings are then reset for the next test.
void FakeSynthesizerTest::TearDown() {
  ttsFinish();
  ttsSetOutputFile("");
  setFastPlay(false);
  setCutSpeech(false);
  wavPlayerStop();
  platform::testing::stopAudioRecording();
  console::testing::resetConsole();
}

void installLibrary(const std::filesystem::path& driveC, const std::string& target) {
  const std::filesystem::path from = korali::testing::builtLibrary(target);
  const std::filesystem::path to = driveC / "lumira" / "sabiatts" / korali::testing::synthesizerFileName();
  std::filesystem::create_directories(to.parent_path());
  // A new file, never one written over: a library still mapped must keep its pages.
  std::filesystem::remove(to);
  // Without options copy_file fails on an existing target, so the removal above is also what lets
  // a test swap libraries.
  std::filesystem::copy_file(from, to);
}

bool FakeSynthesizerTest::init() {
  const std::string base = installedDataFolder() + "/portug";
  return ttsInit("br4", base + ".nrl", base + ".exc", base + ".abr", base + ".pro", base + ".dfn");
}

std::vector<std::string> FakeSynthesizerTest::calls() const {
  std::istringstream log(drive_.read("calls.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

// With the log gone, calls() returns just what is logged from here on.
void FakeSynthesizerTest::clearCalls() const { std::filesystem::remove(drive_.file("calls.log")); }

// Pho lines hold a name, a space and a duration in milliseconds; at 16 kHz that is 16 samples
// each, so a duration of 80 counts 1280. Every sound line must contain the space.
std::size_t expectedSamples(const std::vector<std::string>& phoLines) {
  std::size_t count = 0;
  for (const auto& line : phoLines) {
    if (line.empty() || line[0] == ';') continue;
    count += 16 * std::strtoul(line.c_str() + line.find(' '), nullptr, 10);
  }
  return count;
}

std::size_t soundLines(const std::vector<std::string>& phoLines) {
  return static_cast<std::size_t>(std::count_if(phoLines.begin(), phoLines.end(),
                                                [](const std::string& line) { return !line.empty() && line[0] != ';'; }));
}

// Runs 1 to 30000 and starts over at 1, so it fits 16 bits and never yields 0, which keeps padding
// and silence distinguishable from sound.
std::vector<std::int16_t> countUpTo(std::size_t count) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::int16_t>(i % 30000 + 1);
  return samples;
}

std::vector<std::int16_t> samplesOf(const std::string& bytes) {
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The casts to unsigned char stop sign extension from spoiling the other byte: 0x30, 0x75
    // gives 0x7530, or 30000. An odd last byte is dropped.
    samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return samples;
}

std::vector<std::int16_t> playedSamples() {
  std::string bytes;
  for (const auto& buffer : platform::testing::audioEvents(AudioCall::Buffer)) {
    bytes.append(buffer.bytes.begin(), buffer.bytes.end());
  }
  return samplesOf(bytes);
}

// Reads from the highest byte down, so 80 3E 00 00 gives 16000. The four bytes from `at` must
// exist.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace korali::tts::testing
