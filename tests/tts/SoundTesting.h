// The engine's tests on a stand-in synthesizer library: a temporary drive C: whose
// \lumira\sabiatts holds the stand-in and a voice file, the headless console, the null
// sound device recording what is queued, the installed data files, and the stand-in's
// call log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tts/TtsTesting.h"

namespace korali::tts::testing {

// Copies a stand-in the build made (by its target, "fake_mbrola") into <driveC>/lumira/sabiatts
// as the synthesizer.
void installLibrary(const std::filesystem::path& driveC, const std::string& target);

class FakeSynthesizerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  void installLibrary(const std::string& target) { testing::installLibrary(drive_.path(), target); }
  std::filesystem::path sabiatts() const { return drive_.path() / "lumira" / "sabiatts"; }
  bool init();  // ttsInit with the installed data files
  std::vector<std::string> calls() const;  // the stand-in's calls, in order
  void clearCalls() const;

  TempFolder drive_{"tts-sound"};
};

// The samples the stand-in gives for these pho lines, and the count 1, 2, ... it gives them in.
std::size_t expectedSamples(const std::vector<std::string>& phoLines);
std::size_t soundLines(const std::vector<std::string>& phoLines);  // neither comments nor empty
std::vector<std::int16_t> countUpTo(std::size_t count);

std::vector<std::int16_t> samplesOf(const std::string& bytes);
std::vector<std::int16_t> playedSamples();  // every queued buffer, in order
std::uint32_t le32(const std::string& bytes, std::size_t at);

}  // namespace korali::tts::testing
