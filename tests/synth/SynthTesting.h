// A fixture with the tiny voice loaded into the synthesizer, and back to defaults after.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "synth/Mbrola.h"
#include "tests/support/TempFolder.h"
#include "tests/synth/TinyVoice.h"

namespace korali::synth::testing {

// Each test gets its own folder and voice file, but the synthesizer's settings are global, so
// TearDown restores them for the next test. folder_ must stay declared before voice_, which is
// initialised from it.
class TinyVoiceTest : public ::testing::Test {
 protected:
  void load(const std::vector<std::pair<std::string, std::string>>& without = {}, double amplitude = 8000) {
    ASSERT_TRUE(writeTinyVoice(voice_, without, amplitude));
    ASSERT_EQ(init_MBR(voice_.c_str()), 0);
  }
  void SetUp() override { load(); }
  void TearDown() override {
    close_MBR();
    setNoError_MBR(0);
    setFreq_MBR(kRate);
    setVolumeRatio_MBR(1.0f);
    // A parser's context may be a local of the test, so it must not stay registered.
    setParser_MBR(nullptr, nullptr);
  }

  korali::testing::TempFolder folder_{"synth"};
  std::string voice_ = folder_.file("tiny");
};

inline double seconds(double ms) { return ms / 1000; }
inline std::size_t samplesIn(double ms) { return static_cast<std::size_t>(ms * kRate / 1000); }

}  // namespace korali::synth::testing
