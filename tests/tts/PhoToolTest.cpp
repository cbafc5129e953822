// The korali-pho program as a user runs it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/tts/TtsTesting.h"

namespace korali::tts {
namespace {

using korali::testing::ProgramRun;

// Splits the arguments into words, feeds the input to standard input and collects output, errors
// and exit code.
ProgramRun runPho(const std::string& input, const std::string& arguments) {
  return korali::testing::runProgram(korali::testing::buildProgram("korali-pho"), korali::testing::words(arguments), input);
}

TEST(PhoTool, PrintsThePhoLinesOfEachInputLine) {
  const ProgramRun slow = runPho("casa\n\nsó\n", "");
  ASSERT_EQ(slow.exitCode, 0) << slow.output;
  EXPECT_NE(slow.output.find(";casa\n"), std::string::npos) << slow.output;
  EXPECT_NE(slow.output.find(";só\n"), std::string::npos) << slow.output;  // UTF-8 in and out
  const ProgramRun fast = runPho("casa\n", "--factors 0.4 2");
  ASSERT_EQ(fast.exitCode, 0) << fast.output;
  EXPECT_LT(fast.output.size(), slow.output.size());
  // The slow run also speaks "só", so a shorter output alone proves little. With the factors
  // ignored, the lines for "casa" would be the same bytes at the start of both outputs.
  EXPECT_NE(fast.output, slow.output.substr(0, fast.output.size()));
}

TEST(PhoTool, DefaultFactorsAreThoseOfASettingFreeStart) {
  const std::string text = "A casa é bonita?\n";
  const ProgramRun plain = runPho(text, "");
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  EXPECT_EQ(plain.output, runPho(text, "--factors 0.8 1.0").output);
  // One case changes only the first factor, the other only the second. Both must alter the output,
  // or the equality above could hold for a program that ignores its factors.
  for (const char* other : {"--factors 1 1", "--factors 0.8 1.1"}) {
    EXPECT_NE(plain.output, runPho(text, other).output) << other;
  }
}

TEST(PhoTool, RefusesBadOptionsAndMissingData) {
  testing::TempFolder empty{"tts"};
  // Exit code 2 stands for a bad command line, 1 for a data folder that does not load. The reason
  // must go to the error stream, apart from the pho lines.
  const std::pair<std::string, int> cases[] = {
      {"--factors 0 1", 2}, {"--factors x 1", 2}, {"--factors 1", 2}, {"--loud", 2}, {empty.file(""), 1}};
  for (const auto& [arguments, code] : cases) {
    const ProgramRun run = runPho("casa\n", arguments);
    EXPECT_EQ(run.exitCode, code) << arguments << ": " << run.errors;
    EXPECT_FALSE(run.errors.empty()) << arguments;
  }
}

}  // namespace
}  // namespace korali::tts
