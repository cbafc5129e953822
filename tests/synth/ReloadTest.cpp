// libmbrola.so loaded at run time, as the TTS loads it. The TTS recovers from a fault by
// freeing the library and loading it again, so a reload must find none of the old state:
// no voice, no half-written line, no error, every setting at its default.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/system/Library.h"
#include "synth/Mbrola.h"
#include "tests/support/Libraries.h"

namespace korali::synth::testing {
namespace {

template <typename Function>
Function entry(platform::LibraryHandle library, const char* name) {
  return reinterpret_cast<Function>(platform::librarySymbol(library, name));
}

TEST(Reload, StartsFromACleanState) {
  const std::string folder = std::string(std::getenv("KORALI_DATA_ROOT")) + "/lumira/sabiatts/";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const platform::LibraryHandle library = platform::loadLibrary(folder + korali::testing::synthesizerFileName());
    ASSERT_NE(library, nullptr);
    const auto init = entry<decltype(&init_MBR)>(library, "init_MBR");
    const auto write = entry<decltype(&write_MBR)>(library, "write_MBR");
    const auto lastError = entry<decltype(&lastError_MBR)>(library, "lastError_MBR");
    const auto setNoError = entry<decltype(&setNoError_MBR)>(library, "setNoError_MBR");
    const auto getNoError = entry<decltype(&getNoError_MBR)>(library, "getNoError_MBR");
    const auto setFreq = entry<decltype(&setFreq_MBR)>(library, "setFreq_MBR");
    const auto getFreq = entry<decltype(&getFreq_MBR)>(library, "getFreq_MBR");
    const auto setVolume = entry<decltype(&setVolumeRatio_MBR)>(library, "setVolumeRatio_MBR");
    const auto getVolume = entry<decltype(&getVolumeRatio_MBR)>(library, "getVolumeRatio_MBR");
    ASSERT_TRUE(init && write && lastError && setNoError && getNoError && setFreq && getFreq && setVolume && getVolume);

    EXPECT_EQ(lastError(), MBR_ERROR_NONE);
    EXPECT_EQ(getFreq(), 16000);
    EXPECT_EQ(getNoError(), 0);
    EXPECT_EQ(getVolume(), 1.0f);
    EXPECT_EQ(write("a 100\n"), -MBR_ERROR_NO_DATABASE) << "no voice before init_MBR";

    ASSERT_EQ(init((folder + "br4").c_str()), 0);
    setFreq(8000);
    setNoError(1);
    setVolume(2.0f);
    EXPECT_EQ(write("x 10\na 100 50"), -MBR_ERROR_UNKNOWN_PHONEME);  // and a line left open
    platform::freeLibrary(library);  // without close_MBR, as after a fault
  }
}

}  // namespace
}  // namespace korali::synth::testing
