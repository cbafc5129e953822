// Libraries by the names and in the places of the system the tests run on: the TTS's
// synthesizer as the platform layer names it, and a library the build made (a stand-in for it).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korali::testing {

// The synthesizer's file in the TTS's folder: libmbrola.so on Linux, mbrola.dll on Windows.
std::string synthesizerFileName();

// A shared library the build made, by its CMake target ("fake_mbrola"): in the build's lib/ on
// Linux, beside the programs (KORALI_BIN_DIR) on Windows.
std::filesystem::path builtLibrary(std::string_view target);

}  // namespace korali::testing
