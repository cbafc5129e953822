/*
 * Checks the settings store against real ini files in temporary folders: which of two copies is
 * used, how path macros in values expand, when a default is written back, and what damaged or
 * missing files give. Each case writes a file, calls the store's functions and compares the value
 * or the file's exact bytes. The legacy mode is global state that outlasts a case, so the fixture
 * turns it off before and after each one.
 */
#include "settings/ConfigStore.h"

#include <gtest/gtest.h>

#include "platform/system/Paths.h"
#include "settings/ProfileFile.h"
#include "tests/settings/TempFolders.h"
#include "tests/support/Environment.h"

namespace korali {
namespace {

class ConfigStore : public testing::TempFolders {
 protected:
  void SetUp() override {
    TempFolders::SetUp();
    // The store creates no folder itself, so write-backs to the per-user file need this one to
    // exist.
    std::filesystem::create_directories(userFolder());
    setLegacyMode(false);
  }
  void TearDown() override {
    setLegacyMode(false);
    TempFolders::TearDown();
  }
  std::filesystem::path userFolder() const { return appData / "Korali"; }
  std::filesystem::path userFile() const { return userFolder() / "Korali.ini"; }
  std::filesystem::path windowsFile() const { return windows / "Korali.ini"; }
};

TEST_F(ConfigStore, FolderFollowsWhereTheFileIs) {
  // The store joins with a backslash on every platform, so the expected strings are built by hand
  // and not from userFolder().
  const std::string perUser = appData.string() + "\\Korali";
  EXPECT_EQ(configFolder(), perUser);  // no file anywhere: the per-user folder
  // The files appear one by one between the calls, so the answer must follow the disk each time:
  // the Windows copy counts only while there is no per-user file.
  writeFile(windowsFile(), "[KORALI]\n");
  EXPECT_EQ(configFolder(), windows.string());
  EXPECT_EQ(configFilePath(), windows.string() + "\\Korali.ini");
  writeFile(userFile(), "[KORALI]\n");
  EXPECT_EQ(configFolder(), perUser);
  EXPECT_EQ(configFilePath(), perUser + "\\Korali.ini");
}

TEST_F(ConfigStore, ProgramFolderIsTheExecutablesFolder) {
  const std::string exe = platform::executablePath();
  EXPECT_EQ(programFolder(), exe.substr(0, exe.find_last_of("/\\")));
}

TEST_F(ConfigStore, ExpandsPathMacros) {
  const std::string cfg = configFolder();
  const std::string pgm = programFolder();
  struct Case {
    const char* platformFolder;  // PGMKORALI; nullptr: not in the file
    std::string value, expected;
  };
  // "@@\" stands for the configuration folder and "@\" for PGMKORALI, or for the program folder
  // when that is absent, empty, "@" or begins with "@\". An "@" without a backslash stays as it
  // is, unless it is the whole value. With PGMKORALI=c:\p, "x@\c" gives "xc:\p\c", so a macro also
  // counts in the middle of a text.
  const Case cases[] = {
      {nullptr, "@", pgm},
      {nullptr, "arroba@", "arroba@"},
      {nullptr, "a@b@c", "a@b@c"},
      {nullptr, "c:\\sem\\macro", "c:\\sem\\macro"},
      {nullptr, "@@\\dados", cfg + "\\dados"},
      {nullptr, "@\\som", pgm + "\\som"},
      {"c:\\plataforma", "@\\bin", "c:\\plataforma\\bin"},
      {"", "@\\bin", pgm + "\\bin"},
      {"@", "@\\bin", pgm + "\\bin"},
      {"@\\fora", "@\\bin", pgm + "\\bin"},
      {"@@\\plat", "@\\bin", cfg + "\\plat\\bin"},
      {"c:\\p", "@@\\a;@\\b", cfg + "\\a;c:\\p\\b"},
      {"c:\\p", "@\\a;@\\b;x@\\c", "c:\\p\\a;c:\\p\\b;xc:\\p\\c"},
      {nullptr, "@@\\a;@@\\b", cfg + "\\a;" + cfg + "\\b"},  // not "@" + program folder + "\\b"
      {"c:\\p", "@\\a;@@\\b;@@\\c", "c:\\p\\a;" + cfg + "\\b;" + cfg + "\\c"},
  };
  for (const Case& c : cases) {
    std::string file = "[TESTE]\r\nvalor=" + c.value + "\r\n";
    if (c.platformFolder) file += std::string("[KORALI]\r\nPGMKORALI=") + c.platformFolder + "\r\n";
    writeFile(userFile(), file);
    EXPECT_EQ(readSetting("teste", "VALOR"), c.expected) << c.value << " / " << (c.platformFolder ? c.platformFolder : "-");
  }
  EXPECT_EQ(readSetting("TESTE", "falta"), "");
}

TEST_F(ConfigStore, ConfigurationFolderMacroWithOnlyTheWindowsCopy) {
  writeFile(windowsFile(), "[TESTE]\nvalor=@@\\a\n");
  EXPECT_EQ(readSetting("TESTE", "valor"), windows.string() + "\\a");
}

TEST_F(ConfigStore, SelfReferringFoldersStop) {
  // Every insertion brings a new "@\": the expansion must end, with a bounded value.
  writeFile(userFile(), "[KORALI]\nPGMKORALI=c:\\x@\\y\n[TESTE]\nvalor=@\\bin\n");
  // One insertion turns "@\bin" into "c:\x@\y\bin", the next into "c:\xc:\x@\y\y\bin". The start
  // and the end stay the same however many rounds run, so the checks need not know where the
  // expansion stops.
  const std::string value = readSetting("TESTE", "valor");
  EXPECT_EQ(value.rfind("c:\\x", 0), 0u);
  EXPECT_EQ(value.substr(value.size() - 5), "y\\bin");
  EXPECT_LT(value.size(), 50000u);

  // The configuration folder itself holding the macro.
  const std::filesystem::path odd = root / "x@@\\";
  std::filesystem::create_directories(odd / "Korali");
  // Now "@@\a" expands to a path that holds "@@\" again, so this macro needs its own bound.
  testing::setEnvironment(korali::testing::kConfigHome, odd.string());
  writeFile(odd / "Korali" / "Korali.ini", "[TESTE]\nvalor=@@\\a\n");
  EXPECT_LT(readSetting("TESTE", "valor").size(), 50000u);
}

TEST_F(ConfigStore, ReadSettingOrWritesItsDefaultBack) {
  // A value of blanks counts as missing and its line gets the default, with the key's spelling
  // kept. The padded 3 is returned trimmed, but its line is left alone.
  writeFile(userFile(), "; do outro programa\r\n[OUTRO]\r\nx=1\r\n[FALA]\r\nBrancos=   \r\nTres=  3  \r\n");
  EXPECT_EQ(readSettingOr("FALA", "TRES", "9"), "3");
  EXPECT_EQ(readSettingOr("FALA", "BRANCOS", "2"), "2");
  EXPECT_EQ(readSettingOr("FALA", "NOVA", ""), "");
  EXPECT_EQ(readSettingOr("NOVO", "CHAVE", "c:\\lumira"), "c:\\lumira");
  EXPECT_EQ(readFile(userFile()),
            "; do outro programa\r\n[OUTRO]\r\nx=1\r\n[FALA]\r\nBrancos=2\r\nTres=  3  \r\nNOVA=\r\n"
            "[NOVO]\r\nCHAVE=c:\\lumira\r\n");
  std::string out;
  // Length 0 and not the default "x": the empty NOVA was really written, and an empty key differs
  // from a missing one.
  EXPECT_EQ(getPrivateProfileString("FALA", "NOVA", "x", out, 80, configFilePath()), 0u);
}

TEST_F(ConfigStore, LegacyCopyInTheWindowsFolder) {
  writeFile(userFile(), "[A]\nambos=usuario\n");
  writeFile(windowsFile(), "[A]\nambos=windows\nlegado=sim\n");
  EXPECT_EQ(readSetting("A", "legado"), "");
  // Legacy mode adds the Windows copy as a second source for keys the per-user file lacks; "ambos"
  // is in both and the per-user value wins.
  setLegacyMode(true);
  EXPECT_TRUE(legacyMode());
  EXPECT_EQ(readSetting("A", "legado"), "sim");
  EXPECT_EQ(readSetting("A", "ambos"), "usuario");

  writeSetting("A", "novo", "1");
  EXPECT_EQ(readFile(userFile()), "[A]\nambos=usuario\nnovo=1\n");
  EXPECT_EQ(readFile(windowsFile()), "[A]\nambos=windows\nlegado=sim\nnovo=1\n");

  // Writes go to both copies only while the Windows one exists; a removed copy is not made anew.
  std::filesystem::remove(windowsFile());
  writeSetting("A", "outro", "2");
  EXPECT_FALSE(std::filesystem::exists(windowsFile()));
  EXPECT_EQ(readFile(userFile()), "[A]\nambos=usuario\nnovo=1\noutro=2\n");

  setLegacyMode(false);
  writeFile(windowsFile(), "[A]\n");
  writeSetting("A", "terceiro", "3");
  EXPECT_EQ(readFile(windowsFile()), "[A]\n");
}

TEST_F(ConfigStore, BadFilesGiveTheDefaults) {
  std::string garbage;
  // The factor is odd, so the bytes run through all 256 values, zero and line breaks included, and
  // are the same in every run.
  for (int i = 0; i < 8192; ++i) garbage += static_cast<char>((i * 31337 + 7) % 256);
  writeFile(userFile(), garbage);
  EXPECT_EQ(readSettingOr("TRADUTOR", "VELOCIDADE", "3"), "3");
  // The default was written into the garbage file and can be read back from it.
  EXPECT_EQ(readSetting("TRADUTOR", "VELOCIDADE"), "3");

  writeFile(userFile(), "[A]\nlongo=" + std::string(100 * 1024, 'v') + "\n");
  // A value of 102,400 characters is cut to its first 49,999.
  EXPECT_EQ(readSetting("A", "longo"), std::string(49999, 'v'));

  std::filesystem::remove_all(userFolder());
  // With the folder gone the default is still returned, but the write-back leaves nothing, so the
  // next read is empty.
  EXPECT_EQ(readSettingOr("A", "k", "padrao"), "padrao");
  EXPECT_EQ(readSetting("A", "k"), "");
  EXPECT_FALSE(std::filesystem::exists(userFolder()));  // no folder is ever created
}

}  // namespace
}  // namespace korali
