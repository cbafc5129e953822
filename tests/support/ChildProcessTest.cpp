// The helpers every program test stands on: arguments reach the program as they were given
// (on Windows they pass through one command line), the environment changes only the child's,
// the streams stay apart, and exit codes, line reads and children of the test come back whole.
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"

namespace korali::testing {
namespace {

const std::string kEcho = buildProgram("support_echo");

TEST(RunProgram, ArgumentsArriveUnchanged) {
  const std::vector<std::string> arguments = {"plain",   "two words", "",       "a\"quote", "trailing\\",
                                              "back\\\\\"slash", "tab\there", "ação", "c:\\lumira\\"};
  const ProgramRun run = runProgram(kEcho, arguments);
  std::string expected;
  for (const std::string& a : arguments) expected += a + "\n";
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, expected);
}

TEST(RunProgram, EnvironmentChangesAreTheChildsOnly) {
  setEnvironment("KORALI_ECHO_KEPT", "test");
  setEnvironment("KORALI_ECHO_GONE", "test");
  const ProgramRun run = runProgram(kEcho, {}, "",
                                    {"KORALI_ECHO_VARIABLES=KORALI_ECHO_KEPT KORALI_ECHO_GONE KORALI_ECHO_NEW",
                                     "KORALI_ECHO_GONE", "KORALI_ECHO_NEW=a=b c"});
  EXPECT_EQ(run.output, "KORALI_ECHO_KEPT=test\nKORALI_ECHO_GONE unset\nKORALI_ECHO_NEW=a=b c\n");
  EXPECT_EQ(environmentValue("KORALI_ECHO_GONE"), "test");
  EXPECT_EQ(environmentValue("KORALI_ECHO_NEW"), std::nullopt);
  unsetEnvironment("KORALI_ECHO_KEPT");
  unsetEnvironment("KORALI_ECHO_GONE");
}

TEST(RunProgram, InputOutputErrorsAndExitCodeStayApart) {
  const std::string large(200000, 'x');  // more than a pipe holds: nothing waits for a reader
  const ProgramRun run = runProgram(kEcho, {"arg"}, large + "\nend", {"KORALI_ECHO_EXIT=7"});
  EXPECT_EQ(run.exitCode, 7);
  EXPECT_EQ(run.output, "arg\n" + large + "\nend");
  EXPECT_EQ(run.errors, "errors");
  EXPECT_EQ(runProgram(buildProgram("no-such-program"), {}).exitCode, -1);
}

TEST(ChildProcess, ReadsLinesAsTheyComeAndTellsTheEnd) {
  ChildProcess child;
  child.takeInput();
  child.silenceErrors();
  ASSERT_TRUE(child.start(kEcho, {kEcho, "first"}, {"KORALI_ECHO_EXIT=3"}));
  std::string line;
  ASSERT_TRUE(child.readLine(line));
  EXPECT_EQ(line, "first");
  EXPECT_FALSE(child.readLine(line, std::chrono::milliseconds(200))) << "no line before the input ends";
  EXPECT_TRUE(child.running());
  ASSERT_TRUE(child.writeInput("typed\npartial"));
  child.closeInput();
  ASSERT_TRUE(child.readLine(line));
  EXPECT_EQ(line, "typed");
  EXPECT_FALSE(child.readLine(line)) << "a last line without its end is no line";
  EXPECT_TRUE(child.outputEnded());
  EXPECT_EQ(child.waitExit(), 3);
  EXPECT_FALSE(child.writeInput("late")) << "the input is closed";
}

TEST(ChildProcess, StopEndsAProgramThatWaits) {
  ChildProcess child;
  child.takeInput();
  ASSERT_TRUE(child.start(kEcho, {kEcho}));
  child.stop();
  EXPECT_FALSE(child.running());
}

TEST(RunInChild, GivesTheWorksResultFromAFreshProcess) {
  static int runsHere = 0;  // the child's copy starts again from 0
  static bool workedHere = false;  // the child ends inside runInChild: this process's copy stays
  ++runsHere;
  const ProgramRun child = runInChild([] {
    workedHere = true;
    return "runs " + std::to_string(runsHere);
  });
  EXPECT_EQ(child.exitCode, 0);
  EXPECT_EQ(child.output, "runs 1");
  EXPECT_FALSE(workedHere) << "the work ran in this process";
}

TEST(TempFolder, EachIsNewAndGoesWithItsFiles) {
  std::filesystem::path kept;
  {
    const TempFolder first{"support"};
    const TempFolder second{"support"};
    ASSERT_TRUE(first.created() && second.created());
    EXPECT_NE(first.path(), second.path());
    EXPECT_EQ(first.path().filename().string().rfind("korali-support-", 0), 0u);
    first.write("a/b/c.txt", "bytes");
    EXPECT_EQ(first.read("a/b/c.txt"), "bytes");
    kept = first.path();
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace korali::testing
