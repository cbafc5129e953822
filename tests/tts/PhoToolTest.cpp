// The korali-pho program as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/tts/TtsTesting.h"

namespace korali::tts {
namespace {

struct ToolRun {
  std::string out;
  int status;
};

// Runs the program through the shell with the input redirected from a temporary file. The
// arguments are not quoted, so the shell splits one string into several options. Error output is
// merged into out, which lets a test check that a refusal says something. KORALI_BIN_DIR must be
// set, because a std::string cannot be made from a null pointer.
ToolRun runPho(const std::string& input, const std::string& arguments) {
  testing::TempFolder dir{"tts"};
  const std::string in = dir.write("in.txt", input);
  const std::string command =
      std::string(std::getenv("KORALI_BIN_DIR")) + "/korali-pho " + arguments + " < '" + in + "' 2>&1";
  // The status stays -1 when popen fails, which exitCode also turns into -1 and so into none of
  // the expected codes.
  ToolRun run{{}, -1};
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    run.status = ::pclose(pipe);
  }
  return run;
}

// pclose gives a wait status, not the exit code; a program ended by a signal yields -1 here.
int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

TEST(PhoTool, PrintsThePhoLinesOfEachInputLine) {
  const ToolRun slow = runPho("casa\n\nsó\n", "");
  ASSERT_EQ(exitCode(slow.status), 0) << slow.out;
  EXPECT_NE(slow.out.find(";casa\n"), std::string::npos) << slow.out;
  EXPECT_NE(slow.out.find(";só\n"), std::string::npos) << slow.out;  // UTF-8 in and out
  const ToolRun fast = runPho("casa\n", "--factors 0.4 2");
  ASSERT_EQ(exitCode(fast.status), 0) << fast.out;
  EXPECT_LT(fast.out.size(), slow.out.size());
  // The fast run has one word against two and would be shorter anyway. Comparing it with an
  // equally long start of the slow output is what shows that the factors change the lines.
  EXPECT_NE(fast.out, slow.out.substr(0, fast.out.size()));
}

TEST(PhoTool, DefaultFactorsAreThoseOfASettingFreeStart) {
  const std::string text = "A casa é bonita?\n";
  const ToolRun plain = runPho(text, "");
  ASSERT_EQ(exitCode(plain.status), 0) << plain.out;
  EXPECT_EQ(plain.out, runPho(text, "--factors 0.8 1.0").out);
  // Each alternative differs from 0.8 and 1.0 in one factor only, so both defaults are pinned
  // down.
  for (const char* other : {"--factors 1 1", "--factors 0.8 1.1"}) {
    EXPECT_NE(plain.out, runPho(text, other).out) << other;
  }
}

TEST(PhoTool, RefusesBadOptionsAndMissingData) {
  testing::TempFolder empty{"tts"};
  // Code 2 answers a bad command line: a zero, a non-number, a missing second factor or an unknown
  // option. Code 1 answers a folder without the data files.
  const std::pair<std::string, int> cases[] = {
      {"--factors 0 1", 2}, {"--factors x 1", 2}, {"--factors 1", 2}, {"--loud", 2}, {empty.file(""), 1}};
  for (const auto& [arguments, code] : cases) {
    const ToolRun run = runPho("casa\n", arguments);
    EXPECT_EQ(exitCode(run.status), code) << arguments << ": " << run.out;
    EXPECT_FALSE(run.out.empty()) << arguments;
  }
}

}  // namespace
}  // namespace korali::tts
