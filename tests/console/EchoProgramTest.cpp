#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

struct EchoRun {
  std::string output;
  int exitCode = -1;
};

// Runs korali-echo on the headless console with the given standard input; with a redirection,
// what it names is the output.
EchoRun runEcho(const std::string& input, const std::string& console = "headless", const std::string& redirection = "") {
  const std::string command = "printf '" + input + "' | env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER KORALI_CONSOLE=" +
                              console + " KORALI_AUDIO=null " +
                              std::getenv("KORALI_BIN_DIR") + "/korali-echo " + redirection;
  EchoRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char chunk[256];
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) run.output.append(chunk, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(EchoProgramTest, HeadlessConsoleEchoesLinesUntilAnEmptyOne) {
  const EchoRun run = runEcho("hello\\n\\nnever\\n");
  EXPECT_EQ(run.exitCode, 0);
  // The greeting, the typed line as the console echoes it, the program's copy, the empty line.
  EXPECT_EQ(run.output, "Olá! Escreva uma linha; uma linha vazia termina.\nhello\nhello\n\n");
}

TEST(EchoProgramTest, EndOfInputEndsAWaitForAKey) {
  const EchoRun run = runEcho("{F5}abc");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "Olá! Escreva uma linha; uma linha vazia termina.\n?abc");
}

TEST(EchoProgramTest, AnUnknownConsoleIsNamedAndTheProgramStillRuns) {
  const EchoRun run = runEcho("hello\\n\\n", "windowz", "2>&1 >/dev/null");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "korali: KORALI_CONSOLE=windowz is not sdl, terminal or headless; ignored\n");
}

}  // namespace
