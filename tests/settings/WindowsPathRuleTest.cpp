// Where a system path leads in the Windows build: the drives' folders, the data root's own
// folders on C: and the current drive's root, and every other path left as it is.
#include "platform/system/WindowsPathRule.h"

#include <gtest/gtest.h>

namespace korali::platform {
namespace {

// Drive D: is a folder (written with a trailing separator and forward slashes, as a variable
// may be); the data root holds "lumira" only.
const WindowsDrives kDrives{
    [](char letter) { return letter == 'D' ? std::string("E:/testes/d/") : std::string(); },
    [](const std::string& rest) {
      const bool ours = rest == "\\lumira" || rest.rfind("\\lumira\\", 0) == 0;
      return ours ? "X:\\Korali\\share\\korali" + rest : std::string();
    }};

TEST(WindowsPathRule, DataRootFoldersStandOnDriveCAndEveryOtherPathIsReal) {
  struct Case {
    const char* system;
    const char* host;
  } cases[] = {
      {"c:\\lumira\\som\\letras", "X:\\Korali\\share\\korali\\lumira\\som\\letras"},
      {"C:/lumira/sabiatts/br4", "X:\\Korali\\share\\korali\\lumira\\sabiatts\\br4"},
      {"\\lumira\\sabiatts", "X:\\Korali\\share\\korali\\lumira\\sabiatts"},  // the current drive's root
      {"c:\\lumira", "X:\\Korali\\share\\korali\\lumira"},
      {"c:\\lumiraX\\a", "c:\\lumiraX\\a"},  // a folder the data root lacks
      {"C:\\Users\\ana\\AppData\\Roaming\\Korali\\Korali.ini", "C:\\Users\\ana\\AppData\\Roaming\\Korali\\Korali.ini"},
      {"c:\\", "c:\\"},
      {"c:lumira", "c:lumira"},  // relative to the current folder of C:
      {"d:\\x\\y", "E:\\testes\\d\\x\\y"},
      {"D:", "E:\\testes\\d\\"},
      {"d:relativo", "E:\\testes\\d\\relativo"},
      {"e:\\lumira\\som", "e:\\lumira\\som"},
      {"\\\\servidor\\lumira\\som", "\\\\servidor\\lumira\\som"},
      {"relativo/pasta", "relativo\\pasta"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(windowsHostPath(c.system, kDrives), c.host) << c.system;
}

TEST(WindowsPathRule, ADriveFolderTakesTheWholeDriveEvenTheDataRootsFolders) {
  const WindowsDrives cIsAFolder{[](char letter) { return letter == 'C' ? std::string("Z:\\tmp\\c") : std::string(); },
                                 kDrives.shipped};
  EXPECT_EQ(windowsHostPath("c:\\lumira\\som", cIsAFolder), "Z:\\tmp\\c\\lumira\\som");
  EXPECT_EQ(windowsHostPath("\\Korali.ini", cIsAFolder), "Z:\\tmp\\c\\Korali.ini");
  EXPECT_EQ(windowsHostPath("c:\\Users\\ana", cIsAFolder), "Z:\\tmp\\c\\Users\\ana");
}

}  // namespace
}  // namespace korali::platform
