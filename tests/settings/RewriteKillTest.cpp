// kill -9 at random moments: file_rewriter rewrites a large settings file in place and is
// killed, over many runs; every file the next program opens is whole. A test of its own, run
// alone (its disk load slows the tests beside it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "tests/settings/CutRewrite.h"

namespace korali {
namespace {

namespace fs = std::filesystem;
using testing::CutRewrite;
using testing::settingsOf;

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

// file_rewriter rewrites a file in place from one set of settings (5.2 MB) to the other
// (6.5 MB) and back, and is killed: in every other run at a moment drawn over a whole run; in
// the others aimed at the write, at a moment drawn over one write of those bytes from when it
// begins (the file's modification time changes). Then file_rewriter opens the file, as the
// next program does. KORALI_KILL_RUNS sets the runs.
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
