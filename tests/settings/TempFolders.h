// A private temporary tree for one test: drive C:, the Windows folder, AppData and the state
// folder point into it, so that tests never touch the user's files and can run in parallel.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/support/TempFolder.h"
#include "tests/support/Environment.h"

namespace korali::testing {

class TempFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.created());
    root = folder_.path();
    drive = root / "c";
    windows = root / "windows";
    appData = root / "appdata";
    state = root / "state";
    for (const auto& folder : {drive, windows, appData}) std::filesystem::create_directories(folder);
    testing::setEnvironment("KORALI_DRIVE_C", drive.string());
    testing::setEnvironment("KORALI_WINDOWS_DIR", windows.string());
    testing::setEnvironment(korali::testing::kConfigHome, appData.string());
    testing::setEnvironment("XDG_STATE_HOME", state.string());  // made when a rewrite in place needs it
    for (Saved& saved : saved_) {
      const char* value = getenv(saved.name);
      saved.present = value != nullptr;
      saved.value = value ? value : "";
    }
  }

  void TearDown() override {
    for (const Saved& saved : saved_) {
      if (saved.present) {
        testing::setEnvironment(saved.name, saved.value);
      } else {
        testing::unsetEnvironment(saved.name);
      }
    }
  }

  static void writeFile(const std::filesystem::path& path, const std::string& bytes) { writeFileAt(path, bytes); }
  static std::string readFile(const std::filesystem::path& path) { return readFileAt(path); }

  std::filesystem::path root, drive, windows, appData, state;

 private:
  TempFolder folder_{"settings"};
  // Variables a test may change that the next test (in the same process) expects intact.
  struct Saved {
    const char* name;
    bool present;
    std::string value;
  };
  Saved saved_[2] = {{"HOME", false, ""}, {"KORALI_DATA_ROOT", false, ""}};
};

}  // namespace korali::testing
