// korali-wifi as a user runs it on the headless console: the screen it prints, Enter typed
// only when it waits (each Enter it takes shows as the console's echo, so a missing or extra
// wait changes the screen), and the sound it captures with the fixture voice.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/Text.h"
#include "tests/speech/VoiceFixture.h"
#include "tests/wifi/Transcripts.h"

extern char** environ;

namespace korali {
namespace {

struct ProgramRun {
  std::string screen;  // UTF-8, as the headless console prints it
  int exitCode = -1;
  std::vector<std::uint8_t> sound;
};

// How many screen lines come before each Enter the report waits for.
std::vector<std::size_t> linesBeforeEachWait(const std::string& recorded) {
  std::vector<std::size_t> waits;
  std::istringstream lines(test::withoutSpeechCalls(recorded));
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count)
    if (line == "<Enter>") waits.push_back(count);
  return waits;
}

// Runs the program; whenever its screen has as many lines as come before a wait, types Enter.
ProgramRun runProgram(const testing::VoiceFixture& voice, const std::string& wlan, const std::vector<std::size_t>& waits) {
  ProgramRun run;
  const std::string capture = voice.hostFile("report.wav");
  setenv("KORALI_WLAN", wlan.c_str(), 1);
  setenv("KORALI_AUDIO", ("wav:" + capture).c_str(), 1);
  int toProgram[2], fromProgram[2];
  if (pipe2(toProgram, O_CLOEXEC) != 0 || pipe2(fromProgram, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toProgram[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromProgram[1], 1);
  std::string program = std::string(std::getenv("KORALI_BIN_DIR")) + "/korali-wifi";
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(toProgram[0]);
  close(fromProgram[1]);
  std::size_t typed = 0;
  pollfd output{fromProgram[0], POLLIN, 0};
  // The timeout only keeps a program that hangs from hanging the test.
  while (spawned == 0 && poll(&output, 1, 60000) > 0) {
    char chunk[4096];
    const ssize_t n = read(fromProgram[0], chunk, sizeof chunk);
    if (n <= 0) break;
    run.screen.append(chunk, static_cast<std::size_t>(n));
    const auto lines = static_cast<std::size_t>(std::count(run.screen.begin(), run.screen.end(), '\n'));
    if (typed < waits.size() && lines == waits[typed] && write(toProgram[1], "\n", 1) == 1) ++typed;
  }
  close(toProgram[1]);
  close(fromProgram[0]);
  int status = 0;
  if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.sound = testing::capturedSamples(capture);
  return run;
}

bool audible(const std::vector<std::uint8_t>& samples) {
  return std::any_of(samples.begin(), samples.end(), [](std::uint8_t s) { return s != 128; });
}

class KoraliWifi : public ::testing::Test {
 protected:
  void SetUp() override {
    voice.writeSettings(testing::VoiceFixture::voiceSettings());
    voice.writeVoice({});
  }
  testing::VoiceFixture voice;
};

TEST_F(KoraliWifi, ReportsTwoInterfacesWaitingForEnterAfterEveryNetworkAndAtTheEnd) {
  const std::string recorded = test::twoInterfacesReport();
  const ProgramRun run = runProgram(voice, std::string("file:") + KORALI_WIFI_FIXTURES + "/two-interfaces.txt",
                             linesBeforeEachWait(recorded));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.screen, platform::cp1252ToUtf8(test::screenForm(recorded)));
  EXPECT_TRUE(audible(run.sound));
}

TEST_F(KoraliWifi, WithoutTheServiceSaysSoAndEndsInFailure) {
  const std::string recorded = test::kReportOpening +
                               platform::cp1252("+ Não foi possível abrir a interface de redes móveis\n") +
                               test::kReportClosing;
  const ProgramRun run = runProgram(voice, "none", linesBeforeEachWait(recorded));
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.screen, platform::cp1252ToUtf8(test::screenForm(recorded)));
  EXPECT_TRUE(audible(run.sound));
}

// The voice's start failure is the end of the program, and a failure: its message, Enter, code 1.
TEST(KoraliWifiVoice, AVoiceThatCannotStartEndsTheProgramInFailure) {
  testing::VoiceFixture voice;
  voice.writeSettings("[TRADUTOR]\r\nDIRDIFONES=c:\\nada\r\n");
  const ProgramRun run = runProgram(voice, "none", {2});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.screen.rfind("Erro de inicialização: 1\n", 0), 0u) << run.screen;
}

}  // namespace
}  // namespace korali
