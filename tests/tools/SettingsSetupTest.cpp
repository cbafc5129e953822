// The set-up step (tools/default-settings.sh) on a missing, a partial and a complete
// settings file: it adds what is missing and nothing else.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempFolder.h"

namespace korali {
namespace {

constexpr const char* kAdded[] = {"dirLetras=c:\\lumira\\som\\letras", "DIRDIFONES=c:\\lumira\\som\\difones",
                                  "[BRAILLE]", "PORTA=10080"};

class SettingsSetup : public ::testing::Test {
 protected:
  int setUp() {
    const std::string command = "env XDG_CONFIG_HOME=" + folder.file("config") + " KORALI_BIN=" +
                                std::getenv("KORALI_BIN_DIR") + " " + std::getenv("KORALI_SOURCE_DIR") +
                                "/tools/default-settings.sh > /dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string settings() const { return folder.read("config/Korali/Korali.ini"); }
  testing::TempFolder folder{"setup"};
};

TEST_F(SettingsSetup, WritesAFreshFileWhereThereIsNone) {
  ASSERT_EQ(setUp(), 0);
  EXPECT_EQ(settings(),
            "[TRADUTOR]\r\ndirLetras=c:\\lumira\\som\\letras\r\nDIRDIFONES=c:\\lumira\\som\\difones\r\n"
            "[BRAILLE]\r\nPORTA=10080\r\n");
}

// A file left by a run without set-up (only the keys with defaults), with an empty key, a
// comment and other programs' sections: only the missing and empty keys change.
TEST_F(SettingsSetup, AddsOnlyWhatIsMissingToAPartialFile) {
  folder.write("config/Korali/Korali.ini",
               "[KORALI]\nFALANDO=Sim\n; nota do usuário\n[OUTRO]\ndirLetras=x\n[TRADUTOR]\ndirLetras=\n"
               "VELOCIDADE=4\n");
  ASSERT_EQ(setUp(), 0);
  const std::string mended =
      "[KORALI]\nFALANDO=Sim\n; nota do usuário\n[OUTRO]\ndirLetras=x\n[TRADUTOR]\n"
      "dirLetras=c:\\lumira\\som\\letras\nVELOCIDADE=4\nDIRDIFONES=c:\\lumira\\som\\difones\n[BRAILLE]\nPORTA=10080\n";
  EXPECT_EQ(settings(), mended);
  ASSERT_EQ(setUp(), 0);
  EXPECT_EQ(settings(), mended);
}

TEST_F(SettingsSetup, KeepsTheUsersOwnValues) {
  const std::string own = "[braille]\r\nporta=80\r\n[Tradutor]\r\nDIRLETRAS=/minhas/letras\r\ndirdifones=d:\\voz\r\n";
  folder.write("config/Korali/Korali.ini", own);
  ASSERT_EQ(setUp(), 0);
  EXPECT_EQ(settings(), own);
  for (const char* line : kAdded) EXPECT_EQ(settings().find(line), std::string::npos) << line;
}

// The user unit as installed for this build: it runs this build's tactimo and systemd takes it.
TEST(TactimoService, InstalledUnitRunsThisBuildsServer) {
  testing::TempFolder units{"unit"};
  const std::string bin = std::getenv("KORALI_BIN_DIR");
  const std::string install = "env UNIT_DIR=" + units.file("") + " KORALI_BIN=" + bin + " " +
                              std::getenv("KORALI_SOURCE_DIR") + "/tools/install-tactimo-service.sh > /dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0);
  const std::string unit = units.read("tactimo.service");
  EXPECT_NE(unit.find("\nExecStart=" + bin + "/tactimo\n"), std::string::npos) << unit;
  // A user without the set-up still gets a port tactimo may listen on.
  EXPECT_NE(unit.find("\nExecStartPre=" + bin + "/korali-settings --file %E/Korali/Korali.ini --add BRAILLE PORTA 10080\n"),
            std::string::npos)
      << unit;
  if (std::system("command -v systemd-analyze > /dev/null") != 0) GTEST_SKIP() << "systemd-analyze is not installed";
  EXPECT_EQ(std::system(("systemd-analyze verify " + units.file("tactimo.service")).c_str()), 0);
}

}  // namespace
}  // namespace korali
