// The Windows zip as a user takes it: unpacked into a folder of any name, the detector finds its
// voice and data beside it and reports the example neighbourhood under Wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"

namespace korali::testing {
namespace {

TEST(WindowsZip, UnpackedAnywhereTheDetectorReportsTheExample) {
  const std::string zip = environmentValue("KORALI_WINDOWS_ZIP").value_or("");
  ASSERT_TRUE(std::filesystem::exists(zip)) << "KORALI_WINDOWS_ZIP: " << zip;
  const TempFolder folder{"zip"};
  const std::string into = folder.file("Meus programas");
  std::filesystem::create_directories(into);
  ASSERT_EQ(runProgram("cmake", {"-E", "chdir", into, "cmake", "-E", "tar", "xf", zip}).exitCode, 0);
  const std::string unpacked = into + "/" + std::filesystem::path(zip).stem().string();
  for (const char* part : {"LEIA-ME.txt", "LICENSE.txt", "bin/korali-wifi.exe", "bin/tactimo.exe",
                           "share/korali/lumira/sabiatts/mbrola.dll", "share/korali/lumira/sabiatts/br4"})
    EXPECT_TRUE(std::filesystem::exists(unpacked + "/" + part)) << part;
  const ProgramRun run = runProgram(
      "wine", {unpacked + "/bin/korali-wifi.exe"}, std::string(40, '\n'),
      {"KORALI_DATA_ROOT", "KORALI_DRIVE_C", "KORALI_CONSOLE=headless", "KORALI_AUDIO=null",
       "KORALI_WLAN=file:" + unpacked + "/exemplos/wifi-fixture.txt"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.output.find("Rede 2"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Fim da varredura de redes"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace korali::testing
