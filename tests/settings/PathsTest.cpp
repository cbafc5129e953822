// The running program, and drive C: without its variable: the data root, found beside the programs.
#include "platform/system/Paths.h"

#include <gtest/gtest.h>

#include "tests/settings/TempFolders.h"
#include "tests/support/Environment.h"

namespace korali::platform {
namespace {

class Paths : public testing::TempFolders {};

TEST_F(Paths, DriveCDefaultsToTheDataRoot) {
  testing::unsetEnvironment("KORALI_DRIVE_C");
  testing::setEnvironment("KORALI_DATA_ROOT", (root / "share").string());
  std::filesystem::create_directories(root / "share" / "lumira");  // Windows maps only the data root's own folders
  EXPECT_EQ(dataRoot(), (root / "share").string());
  EXPECT_EQ(hostPath("c:\\lumira"), (root / "share" / "lumira").string());
  testing::unsetEnvironment("KORALI_DATA_ROOT");
  const std::filesystem::path exe(executablePath());
  EXPECT_EQ(exe.stem(), "settings_tests");
  EXPECT_EQ(dataRoot(), (exe.parent_path().parent_path() / "share" / "korali").string());
}

}  // namespace
}  // namespace korali::platform
