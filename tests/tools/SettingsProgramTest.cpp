// korali-settings on the user's own Korali.ini makes the settings folder of a user who has none
// yet (nothing else makes it on Windows); a file named elsewhere must have its folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"

namespace korali::testing {
namespace {

TEST(SettingsProgram, MakesTheUsersSettingsFolderButNoOther) {
  const TempFolder folder{"settings-program"};
  const std::filesystem::path appData = folder.path() / "appdata";
  std::filesystem::create_directories(appData);
  const EnvironmentChanges environment = {std::string(kConfigHome) + "=" + appData.string()};
  const std::string program = buildProgram("korali-settings");

  const ProgramRun own = runProgram(program, {"--add", "TRADUTOR", "dirLetras", "c:\\lumira\\som\\letras"}, "", environment);
  EXPECT_EQ(own.exitCode, 0) << own.errors;
  EXPECT_EQ(readFileAt(appData / "Korali" / "Korali.ini"), "[TRADUTOR]\r\ndirLetras=c:\\lumira\\som\\letras\r\n");

  const ProgramRun other = runProgram(program, {"--file", folder.file("nada/Korali.ini"), "--add", "A", "k", "v"}, "", environment);
  EXPECT_EQ(other.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(folder.file("nada")));
}

}  // namespace
}  // namespace korali::testing
