// An unknown KORALI_CONSOLE at a pipe, with no display: named, and the program runs headless.
// On Windows the window stands in for it instead, which nothing at a pipe can type into.
#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"

namespace {

TEST(EchoProgramTest, AnUnknownConsoleIsNamedAndTheProgramStillRuns) {
  const korali::testing::ProgramRun run = korali::testing::runProgram(
      korali::testing::buildProgram("korali-echo"), {}, "hello\n\n",
      {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "KORALI_CONSOLE=windowz", "KORALI_AUDIO=null"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "korali: KORALI_CONSOLE=windowz is not sdl, terminal or headless; ignored\n");
  EXPECT_NE(run.output.find("hello\nhello\n"), std::string::npos) << run.output;
}

}  // namespace
