// The settings file is read once and kept while nothing changes it: what another program
// writes, however it writes it, is read by the next lookup.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/system/Files.h"
#include "settings/ProfileFile.h"
#include "tests/settings/TempFolders.h"

namespace korali {
namespace {

namespace fs = std::filesystem;

struct Change {
  const char* name;
  bool startsAsLink;  // the settings path is a symbolic link to a file in another folder
  std::function<void(const fs::path& ini, const fs::path& elsewhere)> apply;
  const char* expected;
};

void writeInPlace(const fs::path& file, const std::string& bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// A file is kept only once the clock has gone past its last change (a write in the same tick
// could not be told from it), so the fixture waits for that before its first reads.
void letItAge(const fs::path& file) {
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  for (timespec now{}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
                       (now.tv_sec < info.st_ctim.tv_sec ||
                        (now.tv_sec == info.st_ctim.tv_sec && now.tv_nsec <= info.st_ctim.tv_nsec));) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

const Change kChanges[] = {
    // Same length, same moment, same inode: only a notice of the write can tell.
    {"WrittenInPlace", false, [](const fs::path& ini, const fs::path&) { writeInPlace(ini, "[A]\nk=2\n"); }, "2"},
    {"ReplacedByRename", false,
     [](const fs::path& ini, const fs::path&) {
       testing::writeFileAt(ini.parent_path() / "novo.tmp", "[A]\nk=3\n");
       fs::rename(ini.parent_path() / "novo.tmp", ini);
     },
     "3"},
    {"Removed", false, [](const fs::path& ini, const fs::path&) { fs::remove(ini); }, "padrão"},
    {"TargetOfLinkWritten", true, [](const fs::path&, const fs::path& target) { writeInPlace(target, "[A]\nk=4\n"); },
     "4"},
    {"LinkPointedElsewhere", true,
     [](const fs::path& ini, const fs::path& target) {
       testing::writeFileAt(target.parent_path() / "outro.ini", "[A]\nk=5\n");
       fs::remove(ini);
       fs::create_symlink(target.parent_path() / "outro.ini", ini);
     },
     "5"},
};

class KeptRead : public testing::TempFolders, public ::testing::WithParamInterface<Change> {
 protected:
  std::string value() {
    std::string out;
    getPrivateProfileString("A", "k", "padrão", out, 80, ini.string());
    return out;
  }
  // The settings file with k=1, as a file or a link to the file returned.
  fs::path start(const Change& change) {
    ini = appData / "Korali" / "Korali.ini";
    const fs::path target = root / "outra" / "Korali.ini";
    if (change.startsAsLink) {
      testing::writeFileAt(target, "[A]\nk=1\n");
      fs::create_directories(ini.parent_path());
      fs::create_symlink(target, ini);
    } else {
      testing::writeFileAt(ini, "[A]\nk=1\n");
    }
    letItAge(ini);
    return target;
  }
  fs::path ini;
};

TEST_P(KeptRead, AnotherProgramsChangeIsReadNext) {
  const Change& change = GetParam();
  const fs::path target = start(change);
  ASSERT_EQ(value(), "1");
  ASSERT_EQ(value(), "1");
  change.apply(ini, target);
  EXPECT_EQ(value(), change.expected);
}

// Within a round (a line said aloud) the file is looked at once; the change is read in the next.
TEST_P(KeptRead, AnotherProgramsChangeIsReadInTheNextRound) {
  const Change& change = GetParam();
  const fs::path target = start(change);
  {
    const platform::FileReadRound line;
    ASSERT_EQ(value(), "1");
    change.apply(ini, target);
    const platform::FileReadRound nested;
    EXPECT_EQ(value(), "1") << "the same round";
  }
  const platform::FileReadRound next;
  EXPECT_EQ(value(), change.expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, KeptRead, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that was missing when first looked for is found once it is made, and one made in a
// folder that did not exist yet too.
TEST_F(KeptRead, FileMadeLaterIsRead) {
  ini = appData / "Korali" / "Korali.ini";
  fs::create_directories(ini.parent_path());
  EXPECT_EQ(value(), "padrão");
  testing::writeFileAt(ini, "[A]\nk=6\n");
  EXPECT_EQ(value(), "6");

  ini = appData / "nova" / "Korali.ini";
  EXPECT_EQ(value(), "padrão");
  testing::writeFileAt(ini, "[A]\nk=7\n");
  EXPECT_EQ(value(), "7");
}

// Our own write is read back at once (also within a round), and so is a relative name after the current folder
// changed.
TEST_F(KeptRead, OwnWriteAndRelativeNames) {
  ini = appData / "Korali.ini";
  testing::writeFileAt(ini, "[A]\nk=1\n");
  letItAge(ini);
  ASSERT_EQ(value(), "1");
  ASSERT_TRUE(writePrivateProfileString("A", "k", "8", ini.string()));
  EXPECT_EQ(value(), "8");
  {
    const platform::FileReadRound line;
    ASSERT_TRUE(writePrivateProfileString("A", "k", "9", ini.string()));
    EXPECT_EQ(value(), "9") << "within a round";
  }

  testing::writeFileAt(root / "um" / "r.ini", "[A]\nk=um\n");
  testing::writeFileAt(root / "dois" / "r.ini", "[A]\nk=dois\n");
  letItAge(root / "dois" / "r.ini");
  const fs::path before = fs::current_path();
  std::string out;
  fs::current_path(root / "um");
  getPrivateProfileString("A", "k", "", out, 80, "./r.ini");
  EXPECT_EQ(out, "um");
  fs::current_path(root / "dois");
  getPrivateProfileString("A", "k", "", out, 80, "./r.ini");
  EXPECT_EQ(out, "dois");
  fs::current_path(before);
}

}  // namespace
}  // namespace korali
