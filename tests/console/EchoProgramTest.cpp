#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"

namespace {

using korali::testing::ProgramRun;

// Runs korali-echo on the given console, with no display to find, and the given standard input.
ProgramRun runEcho(const std::string& input, const std::string& console = "headless") {
  return korali::testing::runProgram(korali::testing::buildProgram("korali-echo"), {}, input,
                                     {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "KORALI_CONSOLE=" + console,
                                      "KORALI_AUDIO=null"});
}

TEST(EchoProgramTest, HeadlessConsoleEchoesLinesUntilAnEmptyOne) {
  const ProgramRun run = runEcho("hello\n\nnever\n");
  EXPECT_EQ(run.exitCode, 0);
  // The greeting, the typed line as the console echoes it, the program's copy, the empty line.
  EXPECT_EQ(run.output, "Olá! Escreva uma linha; uma linha vazia termina.\nhello\nhello\n\n");
}

TEST(EchoProgramTest, EndOfInputEndsAWaitForAKey) {
  const ProgramRun run = runEcho("{F5}abc");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "Olá! Escreva uma linha; uma linha vazia termina.\n?abc");
}

}  // namespace
