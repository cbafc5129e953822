// The rewrite in place of a settings file in a folder the user cannot write, and its journal:
// whatever step a kill stops the writer at, the next program that opens the file finds it
// whole, with the old bytes or the new ones. The steps are cut by the fault seam
// (FaultShim.cpp) in the small program file_rewriter; a last test kills that program with
// SIGKILL at random moments.
#include "platform/system/RewriteJournal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/Files.h"
#include "tests/settings/InPlaceUser.h"
#include "tests/settings/TempFolders.h"

namespace korali {
namespace {

namespace fs = std::filesystem;
using platform::decodeJournal;
using platform::encodeJournal;
using platform::journalFolder;
using platform::journalPath;
using platform::RewriteState;
using platform::rewriteState;

// The settings of a large file: `sections` sections of ten keys; `variant` changes every value.
std::string settingsOf(int sections, const std::string& variant) {
  std::string text;
  char line[80];
  for (int s = 1; s <= sections; ++s) {
    std::snprintf(line, sizeof line, "[SECAO%03d]\r\n", s);
    text += line;
    for (int k = 1; k <= 10; ++k) {
      std::snprintf(line, sizeof line, "chave%02d=valor %s numero %d\r\n", k, variant.c_str(), s * 10 + k);
      text += line;
    }
  }
  return text;
}

// Equal bytes; else where they first differ (a large file is not printed whole).
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin();
  return ::testing::AssertionFailure() << actual.size() << " bytes, not the " << expected.size()
                                       << " expected; they differ from byte " << at << ": \""
                                       << actual.substr(static_cast<std::size_t>(at), 40) << "\"";
}

// ---- The journal's name and bytes ----

class JournalNames : public testing::TempFolders {};

TEST_F(JournalNames, LiveInTheStateFolderElseBelowHome) {
  EXPECT_EQ(journalFolder(), state.string() + "/Korali");
  setenv("HOME", "/casa/ana", 1);
  setenv("XDG_STATE_HOME", "relativa", 1);  // only an absolute one counts
  EXPECT_EQ(journalFolder(), "/casa/ana/.local/state/Korali");
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(journalFolder(), "/casa/ana/.local/state/Korali");
  unsetenv("HOME");
  EXPECT_EQ(journalFolder(), "");
  EXPECT_EQ(journalPath("/etc/Korali.ini"), "");
}

TEST_F(JournalNames, TellFilesOfOneNameApart) {
  const std::string mine = journalPath("/home/ana/.config/Korali/Korali.ini");
  const std::string legacy = journalPath("/etc/Korali.ini");
  EXPECT_NE(mine, legacy);
  for (const std::string& journal : {mine, legacy}) {
    EXPECT_TRUE(journal.starts_with(state.string() + "/Korali/Korali.ini.")) << journal;
    EXPECT_TRUE(journal.ends_with(".journal")) << journal;
  }
  EXPECT_EQ(mine, journalPath("/home/ana/.config/Korali/Korali.ini"));
  const std::string longName = journalPath("/x/" + std::string(300, 'n'));
  EXPECT_LE(fs::path(longName).filename().string().size() + 8, 255u) << "room for the temporary's suffix";
}

TEST(Journal, ReadsBackWholeAndNeverWhenTorn) {
  const std::string path = "/pasta/Korali.ini";
  const std::string old("[A]\r\nk=1\n\0\nlinha\n", 17), now = "[A]\r\nk=22\n";
  const std::string bytes = encodeJournal(path, old, now);
  const auto entry = decodeJournal(bytes);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->path, path);
  EXPECT_TRUE(entry->oldBytes == old);
  EXPECT_EQ(entry->newBytes, now);
  EXPECT_TRUE(decodeJournal(encodeJournal(path, "", "")));
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(decodeJournal(std::string_view(bytes).substr(0, size))) << "cut at " << size;
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    EXPECT_FALSE(decodeJournal(changed)) << "byte " << at;
    changed = bytes;
    changed[at] = '\0';  // a block a power loss left unwritten
    if (changed != bytes) {
      EXPECT_FALSE(decodeJournal(changed)) << "zero at " << at;
    }
  }
  EXPECT_FALSE(decodeJournal(bytes + "x"));
}

TEST(Journal, TellsACutRewriteFromAWholeFileAndFromALaterChange) {
  const std::string old = "[A]\nk=1\nj=NAO\n", longer = "[A]\nk=12345\nj=NAO\n", shorter = "[A]\nk=\n";
  const auto state = [](const std::string& current, const std::string& from, const std::string& to) {
    return rewriteState(current, {"/f", from, to});
  };
  EXPECT_EQ(state(old, old, longer), RewriteState::Whole);
  EXPECT_EQ(state(longer, old, longer), RewriteState::Whole);
  // The new bytes' beginning over the old ones, and the old tail after a shorter new end.
  EXPECT_EQ(state(longer.substr(0, 8) + old.substr(8), old, longer), RewriteState::Cut);
  EXPECT_EQ(state(shorter + old.substr(shorter.size()), old, shorter), RewriteState::Cut);
  EXPECT_EQ(state(old + std::string(4, '\0'), old, longer + "xx"), RewriteState::Cut);  // grown, then a power loss
  EXPECT_EQ(state(std::string(old.size(), '\0'), old, longer), RewriteState::ChangedSince);
  EXPECT_EQ(state("[A]\nk=9\nj=NAO\n", old, longer), RewriteState::ChangedSince);
  EXPECT_EQ(state("", old, longer), RewriteState::ChangedSince);
  EXPECT_EQ(state(longer + "\n", old, longer), RewriteState::ChangedSince);
}

// ---- Rewrites in place ----

// The settings folder the user cannot write, its Korali.ini, and that user.
class InPlace : public testing::TempFolders {
 protected:
  void SetUp() override {
    TempFolders::SetUp();
    folder = root / "somente-leitura";
    file = folder / "Korali.ini";
    writeFile(file, "");
    user.emplace(folder, file, state);
    ASSERT_TRUE(user->ready());
  }
  void TearDown() override {
    user.reset();
    TempFolders::TearDown();
  }

  std::string journal() const { return journalPath(file.string()); }
  std::vector<std::string> journalFolderEntries() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(state / "Korali", error)) names.push_back(entry.path().filename());
    return names;
  }
  // A journal as a writer left it, owned by the user.
  void plantJournal(const std::string& bytes) const {
    fs::create_directories(state / "Korali");
    writeFile(journal(), bytes);
    if (testing::InPlaceUser::root()) {
      for (const fs::path& path : {fs::path(journal()), state / "Korali"}) ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
  }
  bool readAsUser() const {
    const std::string path = file.string();
    return user->run([&] { return platform::readWholeFile(path).has_value(); });
  }
  bool writeAsUser(const std::string& contents) const {
    const std::string path = file.string();
    return user->run([&] { return platform::replaceWholeFile(path, contents); });
  }
  // What the user's program said on standard error while it wrote.
  std::string writeAsUserSaying(const std::string& contents, int times) const {
    const std::string said = (root / "stderr.txt").string(), path = file.string();
    writeFile(said, "");
    fs::permissions(said, fs::perms::others_read | fs::perms::others_write, fs::perm_options::add);
    user->run([&] {
      if (!std::freopen(said.c_str(), "w", stderr)) return false;
      for (int n = 0; n < times; ++n) platform::replaceWholeFile(path, contents);
      return true;
    });
    return readFile(said);
  }

  fs::path folder, file;
  std::optional<testing::InPlaceUser> user;
};

TEST_F(InPlace, LeavesNoJournalAndKeepsItsFolderPrivate) {
  writeFile(file, "[A]\nk=1\n");
  EXPECT_TRUE(writeAsUser("[A]\nk=2\n"));
  EXPECT_EQ(readFile(file), "[A]\nk=2\n");
  EXPECT_TRUE(journalFolderEntries().empty());
  EXPECT_EQ(fs::status(state / "Korali").permissions(), fs::perms::owner_all);
}

// Without a journal the file is never written in place, and the user is told which file,
// once.
TEST_F(InPlace, WithoutAStateFolderTheFileIsLeftAsItIsAndTheUserIsTold) {
  writeFile(file, "[A]\nk=1\n");
  fs::remove(state);
  writeFile(state, "um arquivo, não uma pasta");
  const std::string said = writeAsUserSaying("[A]\nk=2\n", 2);
  EXPECT_EQ(readFile(file), "[A]\nk=1\n");
  EXPECT_NE(said.find("Configuração não gravada em " + file.string() + ": a pasta dele não aceita gravação"),
            std::string::npos) << said;
  EXPECT_NE(said.find("não pôde ser guardada em " + state.string() + "/Korali."), std::string::npos) << said;
  EXPECT_EQ(said.find("Configuração"), said.rfind("Configuração")) << "once: " << said;

  unsetenv("XDG_STATE_HOME");
  unsetenv("HOME");
  const std::string without = writeAsUserSaying("[A]\nk=2\n", 1);
  EXPECT_EQ(readFile(file), "[A]\nk=1\n");
  EXPECT_NE(without.find("defina XDG_STATE_HOME ou HOME"), std::string::npos) << without;
}

TEST_F(InPlace, AJournalOfACutRewritePutsTheOldBytesBackBeforeTheFileIsRead) {
  const std::string old = settingsOf(200, "antigo"), now = settingsOf(200, "novo");
  writeFile(file, now.substr(0, 32768) + old.substr(32768));  // "...numero 199[SECAO200]"
  plantJournal(encodeJournal(file.string(), old, now));
  EXPECT_TRUE(readAsUser());
  EXPECT_TRUE(sameBytes(readFile(file), old));
  EXPECT_TRUE(journalFolderEntries().empty());
}

TEST_F(InPlace, ATornJournalMeansTheRewriteNeverBeganAndGoes) {
  const std::string old = settingsOf(5, "antigo");
  writeFile(file, old);
  const std::string whole = encodeJournal(file.string(), old, settingsOf(5, "novo"));
  plantJournal(whole.substr(0, whole.size() / 2));
  EXPECT_TRUE(readAsUser());
  EXPECT_TRUE(sameBytes(readFile(file), old));
  EXPECT_TRUE(journalFolderEntries().empty());
}

// A file that another program wrote after the cut is that program's: it stays.
TEST_F(InPlace, AFileWrittenSinceStaysAsItIs) {
  writeFile(file, "[A]\nk=editado\n");
  plantJournal(encodeJournal(file.string(), "[A]\nk=1\n", "[A]\nk=2\n"));
  EXPECT_TRUE(readAsUser());
  EXPECT_EQ(readFile(file), "[A]\nk=editado\n");
  EXPECT_TRUE(journalFolderEntries().empty());
}

TEST_F(InPlace, AnotherFilesJournalIsLeftAlone) {
  writeFile(file, "[A]\nk=2");
  plantJournal(encodeJournal("/outra/pasta/Korali.ini", "[A]\nk=1\n", "[A]\nk=2\n"));
  EXPECT_TRUE(readAsUser());
  EXPECT_EQ(readFile(file), "[A]\nk=2");
  EXPECT_EQ(journalFolderEntries().size(), 1u);
}

// A read waits while a rewrite of ours holds the file (here the test holds its lock, halfway
// through writing it), and reads it whole afterwards.
TEST_F(InPlace, AReadWaitsForARewriteInPlaceToEnd) {
  writeFile(file, "[A]\nk=meio");
  const int writer = ::open(file.c_str(), O_RDWR);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  const std::string path = file.string();
  bool sawWhole = false;
  const auto start = std::chrono::steady_clock::now();
  std::thread reader([&] {
    sawWhole = user->run([&] {
      ::close(writer);  // the child's copy would hold the lock too
      return platform::readWholeFile(path) == std::optional<std::string>("[A]\nk=inteiro\n");
    });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  writeFile(file, "[A]\nk=inteiro\n");
  ::close(writer);
  reader.join();
  EXPECT_TRUE(sawWhole);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "waited for the lock, not for nothing";
}

// ---- The fault seam: file_rewriter killed at each step ----

// The program and the seam, copied where the other user can reach them.
class CutRewrite : public InPlace {
 protected:
  void SetUp() override {
    InPlace::SetUp();
    const fs::path bin = root / "bin";
    program = bin / "file_rewriter";
    shim = bin / "fault_shim.so";
    fs::create_directories(bin);
    fs::permissions(bin, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::copy_file(KORALI_FILE_REWRITER, program);
    fs::copy_file(KORALI_FAULT_SHIM, shim);
  }

  // Runs file_rewriter as the user, stopped at `step` (none: runs to its end); its exit code,
  // -1 when it was killed.
  int rewriter(const std::vector<std::string>& args, const std::string& step = "", int count = 1) const {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> env{
        "LD_PRELOAD=" + shim.string(), "KORALI_FAULT=" + step, "KORALI_FAULT_FILE=" + file.string(),
        "KORALI_FAULT_COUNT=" + std::to_string(count),
        // The seam is loaded before the sanitizers' runtime of a sanitized build.
        std::string("ASAN_OPTIONS=") + (asan ? asan + std::string(":") : "") + "verify_asan_link_order=0"};
    return testing::InPlaceUser::exitCode(user->start(argv, env));
  }
  int write(const std::string& contents, const std::string& step = "", int count = 1) const {
    const fs::path given = root / "bin" / "contents";
    writeFile(given, contents);
    fs::permissions(given, fs::perms::others_read, fs::perm_options::add);
    return rewriter({"write", file.string(), given.string()}, step, count);
  }
  int read(const std::string& step = "") const { return rewriter({"read", file.string()}, step); }

  fs::path program, shim;
};

enum class Holds { Old, New, Cut };

struct Step {
  const char* name;
  const char* step;
  bool shorter;   // the new bytes shorter than the old
  Holds killed;   // what the file holds when the writer is killed
  Holds opened;   // what the next program finds
};

void PrintTo(const Step& step, std::ostream* out) { *out << step.name; }

class EachStep : public CutRewrite, public ::testing::WithParamInterface<Step> {};

TEST_P(EachStep, LeavesTheOldOrTheNewBytesWhole) {
  const Step& step = GetParam();
  const std::string old = settingsOf(200, "antigo");  // 74 KB, more than a write of 32 KB
  const std::string now = step.shorter ? settingsOf(100, "") : settingsOf(200, "novo e mais longo");
  const auto holds = [&] {
    const std::string bytes = readFile(file);
    return bytes == old ? Holds::Old : bytes == now ? Holds::New : Holds::Cut;
  };
  writeFile(file, old);
  ASSERT_EQ(write(now, step.step), -1) << "the seam did not stop the writer";
  EXPECT_EQ(holds(), step.killed);
  if (std::string_view(step.step) == "folder-sync") {
    ASSERT_TRUE(fs::exists(journal()));
    EXPECT_EQ(fs::status(journal()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(holds(), step.opened);
  EXPECT_FALSE(fs::exists(journal()));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, EachStep,
    ::testing::Values(Step{"HalfwayThroughTheJournal", "journal-write", false, Holds::Old, Holds::Old},
                      Step{"BeforeTheJournalIsSynced", "journal-sync", false, Holds::Old, Holds::Old},
                      Step{"BeforeTheJournalIsNamed", "journal-rename", false, Holds::Old, Holds::Old},
                      Step{"BeforeTheJournalsFolderIsSynced", "folder-sync", false, Holds::Old, Holds::Old},
                      Step{"HalfwayThroughTheFile", "file-write", false, Holds::Cut, Holds::Old},
                      Step{"HalfwayThroughTheFileShorter", "file-write", true, Holds::Cut, Holds::Old},
                      Step{"BeforeTheTruncation", "file-truncate", true, Holds::Cut, Holds::Old},
                      Step{"BeforeTheTruncationLonger", "file-truncate", false, Holds::New, Holds::New},
                      Step{"BeforeTheFileIsSynced", "file-sync", true, Holds::New, Holds::New},
                      Step{"BeforeTheJournalIsRemoved", "journal-remove", true, Holds::New, Holds::New}),
    [](const ::testing::TestParamInfo<Step>& info) { return std::string(info.param.name); });

// A repair is a rewrite in place too; cut, it is done again by the next program.
TEST_F(CutRewrite, ACutRepairIsFinishedByTheNextProgram) {
  const std::string old = settingsOf(200, "antigo");
  writeFile(file, old);
  ASSERT_EQ(write(settingsOf(200, "novo e mais longo"), "file-write"), -1);
  ASSERT_EQ(read("file-write"), -1);  // half the old bytes back: not all the new ones covered
  EXPECT_FALSE(readFile(file) == old);
  EXPECT_EQ(read(), 0);
  EXPECT_TRUE(sameBytes(readFile(file), old));
}

// The next writer repairs the file before it takes its bytes as the old ones.
TEST_F(CutRewrite, TheNextWriterStartsFromTheRepairedFile) {
  const std::string old = settingsOf(200, "antigo"), third = settingsOf(150, "terceiro");
  writeFile(file, old);
  ASSERT_EQ(write(settingsOf(200, "novo"), "file-write"), -1);
  ASSERT_EQ(write(third, "file-write"), -1);
  const std::string left = readFile(journal());
  const auto entry = decodeJournal(left);
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->oldBytes == old);
  EXPECT_EQ(write(third), 0);
  EXPECT_TRUE(sameBytes(readFile(file), third));
  EXPECT_TRUE(journalFolderEntries().empty());
}

// A temporary of a journal cut halfway is removed by a later writer once it is old.
TEST_F(CutRewrite, ATornTemporaryIsNeverTakenForAJournal) {
  const std::string old = settingsOf(200, "antigo");
  writeFile(file, old);
  ASSERT_EQ(write(settingsOf(100, ""), "journal-write"), -1);
  const std::vector<std::string> left = journalFolderEntries();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with("." + fs::path(journal()).filename().string() + "."));
  EXPECT_EQ(read(), 0);
  EXPECT_TRUE(sameBytes(readFile(file), old));
  fs::last_write_time(state / "Korali" / left[0], fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(write("[A]\nk=1\n"), 0);
  EXPECT_EQ(readFile(file), "[A]\nk=1\n");
  EXPECT_TRUE(journalFolderEntries().empty());
}

// ---- kill -9 at random moments ----

using Clock = std::chrono::steady_clock;

bool ended(pid_t child) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

timespec modified(const fs::path& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  return info.st_mtim;
}

// Waits until the file's modification time is no longer `before`: its writer has begun to
// write into it. False when the writer ended first.
bool writingBegins(const fs::path& file, timespec before, pid_t writer) {
  for (timespec now = before; now.tv_sec == before.tv_sec && now.tv_nsec == before.tv_nsec; now = modified(file)) {
    if (ended(writer)) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  return true;
}

// file_rewriter rewrites a 5.6 MB file in place, from one set of settings to the other and
// back, and is killed: in every other run at a moment drawn over a whole run; in the others
// aimed at the write, at a moment drawn over one write of those bytes from when it begins
// (the file's modification time changes). Then file_rewriter opens the file, as the next
// program does. KORALI_KILL_RUNS sets the runs.
TEST_F(CutRewrite, KillNineAtRandomMomentsLeavesEveryFileWhole) {
  const char* given = std::getenv("KORALI_KILL_RUNS");
  const int runs = given ? std::atoi(given) : 40;
  const std::string contents[2] = {settingsOf(16000, "um"), settingsOf(15000, "dois, o outro")};
  writeFile(file, contents[0]);
  ASSERT_GT(contents[0].size(), 5'000'000u);
  const fs::path next = root / "bin" / "contents";
  const auto startWriter = [&](const std::string& bytes) {
    writeFile(next, bytes);
    fs::permissions(next, fs::perms::others_read, fs::perm_options::add);
    return user->start({program.string(), "write", file.string(), next.string()});
  };
  // How long a whole run, and one write of the bytes, take: the longest of three.
  Clock::duration whole{}, oneWrite{};
  for (int n = 1; n <= 3; ++n) {
    const auto start = Clock::now();
    ASSERT_EQ(testing::InPlaceUser::exitCode(startWriter(contents[n % 2])), 0);
    whole = std::max(whole, Clock::now() - start);
    const int scratch = ::open((root / "scratch").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const auto begun = Clock::now();
    ASSERT_EQ(::write(scratch, contents[1].data(), contents[1].size()), static_cast<ssize_t>(contents[1].size()));
    oneWrite = std::max(oneWrite, Clock::now() - begun);
    ::close(scratch);
  }
  const auto micros = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count(); };
  std::mt19937 random(20);
  std::uniform_int_distribution<long long> overTheRun(0, micros(whole)), overTheWrite(0, micros(oneWrite));
  struct Count {
    int runs = 0, cut = 0, whole = 0;
  } counts[2];  // at random over the run, aimed at the write
  for (int run = 0; run < runs; ++run) {
    const bool aimed = run % 2 == 1;
    const timespec before = modified(file);
    const pid_t writer = startWriter(readFile(file) == contents[0] ? contents[1] : contents[0]);
    ASSERT_GT(writer, 0);
    if (!aimed) {
      std::this_thread::sleep_for(std::chrono::microseconds(overTheRun(random)));
    } else if (writingBegins(file, before, writer)) {
      std::this_thread::sleep_for(std::chrono::microseconds(overTheWrite(random)));
    }
    ::kill(writer, SIGKILL);
    testing::InPlaceUser::exitCode(writer);
    Count& count = counts[aimed];
    ++count.runs;
    const std::string left = readFile(file);
    count.cut += left != contents[0] && left != contents[1];
    EXPECT_EQ(read(), 0);
    const std::string opened = readFile(file);
    const bool isWhole = opened == contents[0] || opened == contents[1];
    count.whole += isWhole;
    ASSERT_TRUE(isWhole) << "run " << run << ": " << opened.size() << " bytes";
  }
  const auto said = [](const Count& count, const char* when) {
    return std::to_string(count.runs) + " runs killed " + when + ": " + std::to_string(count.cut) +
           " left the file cut, " + std::to_string(count.whole) + " files whole when opened";
  };
  const std::string figures = said(counts[0], "at random over the whole run") + "; " + said(counts[1], "aimed at the write");
  std::cout << figures << "\n";
  RecordProperty("figures", figures);
}

}  // namespace
}  // namespace korali
