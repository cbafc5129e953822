// Linux's own path rules: "\" and drives onto POSIX folders, names found regardless of case
// (where two can differ only in case), HOME and XDG_CONFIG_HOME, /etc, host folders in UTF-8.
#include "platform/system/Paths.h"

#include <gtest/gtest.h>

#include "platform/system/Files.h"
#include "platform/system/Text.h"
#include "settings/ConfigStore.h"
#include "tests/settings/TempFolders.h"
#include "tests/support/Environment.h"

namespace korali::platform {
namespace {

class Paths : public testing::TempFolders {};

TEST_F(Paths, TranslatesWindowsPaths) {
  testing::setEnvironment("KORALI_DRIVE_D", (root / "d").string());
  testing::unsetEnvironment("KORALI_DRIVE_E");
  const std::string c = drive.string();
  struct Case {
    std::string system, host;
  };
  const Case cases[] = {
      {"c:\\lumira\\som\\letras", c + "/lumira/som/letras"},
      {"C:\\Korali.ini", c + "/Korali.ini"},
      {"\\lumira\\sabiatts", c + "/lumira/sabiatts"},  // the current drive
      {"c:\\", c + "/"},
      {"c:dados", c + "/dados"},
      {"d:\\x\\y", (root / "d").string() + "/x/y"},
      {"e:\\x", "/mnt/e/x"},
      {"/tmp/plain/path", "/tmp/plain/path"},
      {"relativo\\pasta", "relativo/pasta"},
      {cp1252("c:\\ação"), c + "/a\u00E7\u00E3o"},
      {"", ""},
  };
  for (const Case& t : cases) EXPECT_EQ(hostPath(t.system), t.host) << t.system;
}

TEST_F(Paths, FindsNamesRegardlessOfCaseBelowADrive) {
  writeFile(drive / "Lumira" / "Som" / "_A.wav", "x");
  EXPECT_EQ(hostPath("c:\\LUMIRA\\som\\_a.WAV"), (drive / "Lumira" / "Som" / "_A.wav").string());
  // A missing component keeps its spelling, and so does everything after it.
  EXPECT_EQ(hostPath("c:\\lumira\\Novo\\som"), (drive / "Lumira" / "Novo" / "som").string());
  EXPECT_TRUE(fileExists("C:\\lumira\\SOM\\_a.wav"));
  EXPECT_TRUE(directoryExists("c:\\LUMIRA"));
  EXPECT_FALSE(fileExists("c:\\lumira"));
  EXPECT_FALSE(directoryExists("c:\\lumira\\som\\_a.wav"));
  EXPECT_FALSE(fileExists("c:\\nada\\_a.wav"));
}

TEST_F(Paths, ExactSpellingWinsOverAnotherCase) {
  writeFile(drive / "abc" / "x", "1");
  writeFile(drive / "ABC" / "x", "2");
  EXPECT_EQ(hostPath("c:\\abc\\x"), (drive / "abc" / "x").string());
  EXPECT_EQ(hostPath("c:\\Abc\\x"), (drive / "ABC" / "x").string());  // the smallest name of the two
}

// A whole-file read looks for the name as written first: it must still find another case, and
// take the exact spelling once that appears beside it.
TEST_F(Paths, WholeFilesAreReadByTheNameAsFound) {
  writeFile(drive / "Som" / "_A.wav", "upper");
  EXPECT_EQ(hostPathAsSpelled("c:\\SOM\\_a.wav"), (drive / "Som" / "_a.wav").string());
  EXPECT_EQ(readWholeFile("c:\\som\\_a.wav"), "upper");
  writeFile(drive / "Som" / "_a.wav", "exact");
  EXPECT_EQ(readWholeFile("c:\\som\\_a.wav"), "exact");
  EXPECT_EQ(readWholeFile("c:\\som\\_A.wav"), "upper");
  EXPECT_EQ(readWholeFile("c:\\som\\_b.wav"), std::nullopt);
}

TEST_F(Paths, FoldersOfTheSystem) {
  EXPECT_EQ(appDataFolder(), appData.string());
  testing::setEnvironment("XDG_CONFIG_HOME", "");
  testing::setEnvironment("HOME", (root / "home").string());
  EXPECT_EQ(appDataFolder(), (root / "home" / ".config").string());
  testing::unsetEnvironment("HOME");
  testing::unsetEnvironment("XDG_CONFIG_HOME");
  EXPECT_EQ(appDataFolder(), "");

  EXPECT_EQ(windowsFolder(), windows.string());
  testing::unsetEnvironment("KORALI_WINDOWS_DIR");
  EXPECT_EQ(windowsFolder(), "/etc");
}

TEST_F(Paths, HostFoldersComeInAsCodePage1252) {
  testing::setEnvironment("XDG_CONFIG_HOME", "/home/jo\u00E3o/.config");
  EXPECT_EQ(appDataFolder(), "/home/jo\xE3o/.config");
  EXPECT_EQ(hostPath(appDataFolder() + "\\Korali"), "/home/jo\u00E3o/.config/Korali");
}

// Without HOME there is no AppData (Windows always has one): the settings folder is then on the
// current drive.
TEST_F(Paths, WithoutAppDataTheSettingsFolderIsOnTheCurrentDrive) {
  testing::unsetEnvironment(korali::testing::kConfigHome);
  testing::unsetEnvironment("HOME");
  EXPECT_EQ(configFolder(), "\\Korali");
  writeFile(drive / "Korali" / "Korali.ini", "[A]\nk=no drive C\n");
  EXPECT_EQ(readSetting("A", "k"), "no drive C");
}

}  // namespace
}  // namespace korali::platform
