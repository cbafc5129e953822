// A headless console with private settings, null audio and keys typed in-process; the
// window is reset after each test so that tests also run one after another in one process.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "console/Console.h"
#include "console/ConsoleTesting.h"
#include "platform/audio/AudioTesting.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Environment.h"

namespace korali::console {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.created());
    const std::filesystem::path& root = folder_.path();
    std::filesystem::create_directories(root / "appdata" / "Korali");
    std::filesystem::create_directories(root / "windows");
    korali::testing::setEnvironment(korali::testing::kConfigHome, (root / "appdata").string());
    korali::testing::setEnvironment("KORALI_WINDOWS_DIR", (root / "windows").string());
    korali::testing::setEnvironment("KORALI_DRIVE_C", root.string());
    korali::testing::setEnvironment("KORALI_CONSOLE", "headless");
    platform::testing::selectAudioBackend("null");
    platform::testing::startAudioRecording();
    testing::useInProcessKeys();
  }

  void TearDown() override {
    platform::testing::stopAudioRecording();
    testing::resetConsole();
  }

  // The settings file the console reads when its window is created.
  void writeSettings(const std::string& text) {
    folder_.write("appdata/Korali/Korali.ini", text);
  }

  static void write(const std::string& text) { writeText(text.data(), text.size()); }

  // The keys typed, as keyQueue holds them after one pump.
  static std::string keysAfter(std::string_view script) {
    testing::typeKeys(script);
    pumpMessages();
    return testing::queuedKeys();
  }

  static std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
  }

 private:
  korali::testing::TempFolder folder_{"console"};
};

}  // namespace korali::console
