// The settings file on a Linux file system: a write replaces it whole (a new inode) and only
// when it changes, its permissions and links survive, a killed write's temporary is cleaned up,
// and a file in a folder one cannot write is rewritten in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "settings/ProfileFile.h"
#include "tests/settings/InPlaceUser.h"
#include "tests/settings/TempFolders.h"

namespace korali {
namespace {

class ProfileFile : public testing::TempFolders {
 protected:
  std::filesystem::path ini() const { return drive / "Korali.ini"; }
};

TEST_F(ProfileFile, TheSameValueAgainLeavesTheFileAlone) {
  writeFile(ini(), "[A]\r\nk=1\r\n");
  const auto inode = [&] {
    struct stat info {};
    stat(ini().c_str(), &info);
    return info.st_ino;
  };
  const auto before = inode();
  ASSERT_TRUE(writePrivateProfileString("A", "K", "1", "c:\\Korali.ini"));
  EXPECT_EQ(inode(), before);
  ASSERT_TRUE(writePrivateProfileString("A", "K", "2", "c:\\Korali.ini"));
  EXPECT_NE(inode(), before);  // replaced as a whole
}

TEST_F(ProfileFile, ReplacingKeepsPermissionsAndLinks) {
  writeFile(root / "real.ini", "[A]\nk=1\n");
  std::filesystem::create_symlink(root / "real.ini", ini());
  std::filesystem::permissions(root / "real.ini", std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_write |
                                                      std::filesystem::perms::group_read);
  ASSERT_TRUE(writePrivateProfileString("A", "k", "2", "c:\\Korali.ini"));
  EXPECT_TRUE(std::filesystem::is_symlink(ini()));
  EXPECT_EQ(readFile(root / "real.ini"), "[A]\nk=2\n");
  EXPECT_EQ(std::filesystem::status(root / "real.ini").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

// A write killed between its temporary and the rename leaves ".Korali.ini.XXXXXX"; the next
// write removes ours, but not one still being written (locked), a young one, or others.
TEST_F(ProfileFile, RemovesStaleTemporariesOfKilledWrites) {
  writeFile(ini(), "[A]\nk=1\n");
  const auto aged = [&](const std::string& name) {
    const std::filesystem::path path = drive / name;
    writeFile(path, "[A]\nk=");
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    return path;
  };
  const std::filesystem::path stale = aged(".Korali.ini.a1B2c3");
  const std::filesystem::path locked = aged(".Korali.ini.d4E5f6");
  const std::filesystem::path other = aged(".Outro.ini.a1B2c3");
  const std::filesystem::path notOurs = aged(".Korali.ini.bak");
  writeFile(drive / ".Korali.ini.g7H8i9", "young");
  const int writer = ::open(locked.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  ASSERT_TRUE(writePrivateProfileString("A", "k", "2", "c:\\Korali.ini"));
  ::close(writer);
  EXPECT_FALSE(std::filesystem::exists(stale));
  for (const auto& kept : {locked, other, notOurs, drive / ".Korali.ini.g7H8i9"})
    EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
  EXPECT_EQ(readFile(ini()), "[A]\nk=2\n");
}

TEST_F(ProfileFile, AFileInAFolderOneCannotWriteIsRewrittenInPlace) {
  const std::filesystem::path folder = root / "somente-leitura";
  const std::filesystem::path file = folder / "Korali.ini";
  writeFile(file, "[A]\nk=1\n; nota\n");
  const auto inode = [&] {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_ino;
  };
  const auto before = inode();
  const std::string path = file.string();
  const testing::InPlaceUser user(folder, file, state);
  ASSERT_TRUE(user.ready());
  EXPECT_TRUE(user.run([&] {
    return writePrivateProfileString("A", "k", "22", path) && writePrivateProfileString("A", "j", "", path) &&
           writePrivateProfileString("A", "k", "", path);
  }));
  EXPECT_EQ(readFile(file), "[A]\nk=\nj=\n; nota\n");  // longer, then shorter: no stale tail
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  EXPECT_TRUE(std::filesystem::is_empty(state / "Korali")) << "no journal left";
}

}  // namespace
}  // namespace korali
