// The rewrite in place of a settings file in a folder the user cannot write, and its journal:
// whatever step a kill stops the writer at, the next program that opens the file finds it
// whole, with the old bytes or the new ones. The steps are cut by the fault seam
// (FaultShim.cpp) in the small program file_rewriter; RewriteKillTest.cpp kills it at random.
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
#include "tests/settings/CutRewrite.h"
#include "tests/support/Environment.h"

namespace korali {
namespace {

namespace fs = std::filesystem;
using platform::decodeJournal;
using platform::encodeJournal;
using platform::journalFolder;
using platform::journalPath;
using platform::RewriteState;
using platform::rewriteState;
using testing::CutRewrite;
using testing::InPlace;
using testing::sameBytes;
using testing::settingsOf;

// ---- The journal's name and bytes ----

class JournalNames : public testing::TempFolders {};

TEST_F(JournalNames, LiveInTheStateFolderElseBelowHome) {
  EXPECT_EQ(journalFolder(), state.string() + "/Korali");
  testing::setEnvironment("HOME", "/casa/ana");
  testing::setEnvironment("XDG_STATE_HOME", "relativa");  // only an absolute one counts
  EXPECT_EQ(journalFolder(), "/casa/ana/.local/state/Korali");
  testing::unsetEnvironment("XDG_STATE_HOME");
  EXPECT_EQ(journalFolder(), "/casa/ana/.local/state/Korali");
  testing::unsetEnvironment("HOME");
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

  testing::unsetEnvironment("XDG_STATE_HOME");
  testing::unsetEnvironment("HOME");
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

}  // namespace
}  // namespace korali
