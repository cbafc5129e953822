// The Windows zip as a user takes it: unpacked into a folder of any name, the detector finds its
// voice and data beside it and reports the example neighbourhood under Wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"
#include "tests/windows/WineTesting.h"

namespace korali::testing {
namespace {

TEST(WindowsZip, UnpackedAnywhereTheDetectorReportsTheExample) {
  const TempFolder folder{"zip"};
  const std::string unpacked = unpackZip(folder.file("Meus programas"));
  ASSERT_FALSE(unpacked.empty()) << "KORALI_WINDOWS_ZIP: " << environmentValue("KORALI_WINDOWS_ZIP").value_or("");
  for (const char* part : {"LEIA-ME.txt", "LICENSE.txt", "bin/korali-wifi.exe", "bin/tactimo.exe",
                           "share/korali/lumira/sabiatts/mbrola.dll", "share/korali/lumira/sabiatts/br4"})
    EXPECT_TRUE(std::filesystem::exists(unpacked + "/" + part)) << part;
  const ProgramRun run = runDetector(unpacked);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.output.find("Rede 2"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Fim da varredura de redes"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace korali::testing
