// The Windows programs under Wine behave as the Linux ones, byte for byte, line ends aside: the
// detector's screen, the built-in voice's sound, the TTS's pho lines and its WAV file. Run by
// make windows-test on Linux, with the two builds' program folders in KORALI_BIN_DIR and
// KORALI_WINDOWS_BIN_DIR; each program finds its own data root beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"

namespace korali::testing {
namespace {

// Windows standard output ends its lines with CR LF and never with a bare LF.
bool allLinesEndInCrLf(const std::string& text) {
  const auto lines = std::count(text.begin(), text.end(), '\n');
  std::size_t crlf = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++crlf;
  return static_cast<std::size_t>(lines) == crlf;
}

std::string withLfLineEnds(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

class SameOnWindows : public ::testing::Test {
 protected:
  // The Linux program as a user without settings starts it: an empty configuration folder.
  ProgramRun runLinux(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
                      EnvironmentChanges environment) const {
    environment.push_back("XDG_CONFIG_HOME=" + folder.file("config"));
    return runProgram(buildProgram(program), arguments, input, environment);
  }
  // The Windows program, with the Wine prefix's own AppData; its output's line ends checked,
  // then made LF.
  ProgramRun runWindows(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& input, const EnvironmentChanges& environment) const {
    std::vector<std::string> wine{environmentValue("KORALI_WINDOWS_BIN_DIR").value_or(".") + "/" + program + ".exe"};
    wine.insert(wine.end(), arguments.begin(), arguments.end());
    ProgramRun run = runProgram("wine", wine, input, environment);
    EXPECT_TRUE(allLinesEndInCrLf(run.output)) << program;
    run.output = withLfLineEnds(run.output);
    run.errors = withLfLineEnds(run.errors);
    return run;
  }
  TempFolder folder{"same"};
};

// The report's sound holds the waits for Enter as they were timed, so only its screen compares.
TEST_F(SameOnWindows, TheReportIsTheSameOnTheScreen) {
  const std::string fixture = environmentValue("KORALI_SOURCE_DIR").value_or(".") + "/examples/wifi-fixture.txt";
  const EnvironmentChanges environment{"KORALI_CONSOLE=headless", "KORALI_WLAN=file:" + fixture, "KORALI_AUDIO=null"};
  const std::string enter(40, '\n');
  const ProgramRun linux = runLinux("korali-wifi", {}, enter, environment);
  const ProgramRun windows = runWindows("korali-wifi", {}, enter, environment);
  EXPECT_EQ(linux.exitCode, 0) << linux.errors;
  EXPECT_EQ(windows.exitCode, 0) << windows.errors;
  EXPECT_NE(linux.output.find("Fim da varredura de redes"), std::string::npos) << linux.output;
  EXPECT_EQ(windows.output, linux.output);
}

// The built-in voice's capture as runs of sound between pauses: the pauses a reader waits out are
// timed by the clock, and under Wine a millisecond longer or shorter.
struct Heard {
  std::vector<std::string> sounds;
  std::vector<std::size_t> pauses;  // in samples
};

Heard heard(const std::string& wave) {
  constexpr std::size_t kPause = 220;  // 20 ms of silence at 11025 Hz; the voice's own are shorter
  const std::string samples = wave.size() > 44 ? wave.substr(44) : "";
  Heard out;
  std::size_t soundStart = 0;
  for (std::size_t at = 0; at < samples.size();) {
    std::size_t end = at;
    while (end < samples.size() && samples[end] == '\x80') ++end;
    if (end - at >= kPause) {
      if (at > soundStart) out.sounds.push_back(samples.substr(soundStart, at - soundStart));
      if (at > 0 && end < samples.size()) out.pauses.push_back(end - at);
      soundStart = end;
    }
    at = end == at ? at + 1 : end;
  }
  if (soundStart < samples.size()) out.sounds.push_back(samples.substr(soundStart));
  return out;
}

TEST_F(SameOnWindows, TheBuiltInVoiceSoundsTheSame) {
  const EnvironmentChanges environment{"KORALI_CONSOLE=headless", "KORALI_AUDIO=wav:" + folder.file("say.wav")};
  const std::vector<std::string> text{"Rede segura, sinal 82%: Padaria Pão Quente"};
  EXPECT_EQ(runLinux("korali-say", text, "", environment).exitCode, 0);
  const Heard linux = heard(folder.read("say.wav"));
  EXPECT_EQ(runWindows("korali-say", text, "", environment).exitCode, 0);
  const Heard windows = heard(folder.read("say.wav"));
  ASSERT_GE(linux.sounds.size(), 3u) << "the text has pauses";
  EXPECT_TRUE(windows.sounds == linux.sounds) << "the sounds differ";
  ASSERT_EQ(windows.pauses.size(), linux.pauses.size());
  for (std::size_t i = 0; i < linux.pauses.size(); ++i)
    EXPECT_NEAR(static_cast<double>(windows.pauses[i]), static_cast<double>(linux.pauses[i]), 110) << "pause " << i;
}

TEST_F(SameOnWindows, ThePhoLinesAreTheSame) {
  const std::string text =
      "Rede segura\n"
      "Sinal: 82% às 7h30, R$ 1.234,56 no dia 25/12/2026.\n"
      "A casa é bonita? Sim! O avô, a avó e o Dr. José.\n"
      "Não foi possível abrir a interface de redes móveis\n"
      "WPA2-PSK CCMP 802.11n 00:1A:2B:3C:4D:60 -68 dBm\n";
  const ProgramRun linux = runLinux("korali-pho", {}, text, {});
  const ProgramRun windows = runWindows("korali-pho", {}, text, {});
  EXPECT_EQ(linux.exitCode, 0) << linux.errors;
  EXPECT_EQ(windows.exitCode, 0) << windows.errors;
  EXPECT_GT(std::count(linux.output.begin(), linux.output.end(), '\n'), 100);
  EXPECT_EQ(windows.output, linux.output);
}

TEST_F(SameOnWindows, TheTtsWritesTheSameWaveFile) {
  const EnvironmentChanges environment{"KORALI_CONSOLE=headless", "KORALI_AUDIO=null"};
  for (const std::string text : {"Rede segura", "Sinal: 82%. Não foi possível abrir a interface."}) {
    const std::vector<std::string> arguments{"--wav", folder.file("tts.wav"), text};
    EXPECT_EQ(runLinux("korali-tts", arguments, "", environment).exitCode, 0) << text;
    const std::string linuxWave = folder.read("tts.wav");
    EXPECT_EQ(runWindows("korali-tts", arguments, "", environment).exitCode, 0) << text;
    EXPECT_GT(linuxWave.size(), 44u + 16000) << text;
    EXPECT_TRUE(folder.read("tts.wav") == linuxWave) << text << ": the WAV files differ";
  }
}

}  // namespace
}  // namespace korali::testing
