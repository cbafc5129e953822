// korali-say as a user runs it: its text through the built-in voice into a WAV file, and
// the message when the built-in voice cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "tests/speech/VoiceFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

namespace korali {
namespace {

using Units = std::vector<std::string>;

// Runs korali-say with the arguments (blank-separated words) and the input given.
testing::ProgramRun say(const std::string& arguments, const std::string& input, const std::string& capture) {
  return testing::runProgram(testing::buildProgram("korali-say"), testing::words(arguments), input,
                             {"KORALI_AUDIO=wav:" + capture});
}

TEST(KoraliSay, SpeaksItsArgumentsOrEachLineOfItsInput) {
  const struct {
    const char* arguments;
    const char* input;
    Units units;
  } cases[] = {
      {"Rede segura", "", {"$REDE", "$SEGURA"}},
      {"", "Rede\r\n7\nsegura", {"$REDE", "_sete", "$SEGURA"}},
  };
  for (const auto& c : cases) {
    testing::VoiceFixture voice;
    voice.writeSettings(testing::VoiceFixture::voiceSettings());
    voice.writeVoice({"$REDE", "$SEGURA"});
    const testing::ProgramRun run = say(c.arguments, c.input, voice.hostFile("say.wav"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(voice.heard({testing::capturedSamples(voice.hostFile("say.wav"))}), c.units) << c.arguments;
  }
}

TEST(KoraliSay, ReportsAVoiceThatCannotStartAndWaitsForEnter) {
  const struct {
    const char* settings;
    const char* missingFile;
    const char* code;
  } cases[] = {
      {"[TRADUTOR]\r\nDIRDIFONES=c:\\difones\r\n", "", "1"},  // no letters folder
      {nullptr, "c/difones/DIFONES2.DIF", "1"},
      {nullptr, "c/difones/regras.rgr", "2"},
      {nullptr, "c/difones/portug.exc", "2"},
  };
  for (const auto& c : cases) {
    testing::VoiceFixture voice;
    voice.writeSettings(c.settings != nullptr ? c.settings : testing::VoiceFixture::voiceSettings());
    voice.writeVoice({});
    if (*c.missingFile != '\0') std::filesystem::remove(voice.hostFile(c.missingFile));
    const testing::ProgramRun run = say("Rede", "\n", voice.hostFile("say.wav"));
    EXPECT_EQ(run.exitCode, 1) << c.missingFile;  // a failure, not success
    // The headless console prints each screen line; the empty last one is the echo of Enter.
    EXPECT_EQ(run.output,
              std::string("Erro de inicialização: ") + c.code + "\nBanco de dados de voz: DIFONES2\n\n");
    EXPECT_EQ(testing::capturedSamples(voice.hostFile("say.wav")), std::vector<std::uint8_t>{});
  }
}

// The capture is what a listener hears: the reader's pause after a colon is silence in the
// file, its samples written at once. A pause slept as well would be captured a second time,
// as the time the capture saw go by with nothing queued, and would not add up to the sample.
TEST(KoraliSay, TheCaptureHoldsTheReadersPausesAsSilenceWrittenAtOnce) {
  std::vector<std::size_t> longest;  // the longest silence of each run, in samples
  const int pauses[] = {0, 200, 1000};
  for (int pause : pauses) {
    testing::VoiceFixture voice;
    voice.writeSettings(testing::VoiceFixture::voiceSettings() + "[SINTETIZADOR]\r\nPAUSADOISPONTOS3=" +
                        std::to_string(pause) + "\r\n");
    voice.writeVoice({"$SINAL"});
    const testing::ProgramRun run = say("Sinal: 7", "", voice.hostFile("say.wav"));
    ASSERT_EQ(run.exitCode, 0);
    const std::vector<std::uint8_t> samples = testing::capturedSamples(voice.hostFile("say.wav"));
    std::size_t most = 0;
    for (std::size_t i = 0, run = 0; i < samples.size(); ++i) most = std::max(most, run = samples[i] == 128 ? run + 1 : 0);
    longest.push_back(most);
  }
  // Without a pause the colon and the number meet at the edges of their clips.
  for (std::size_t i = 1; i < longest.size(); ++i)
    EXPECT_EQ(longest[i], longest[0] + 11025u * pauses[i] / 1000) << pauses[i] << " ms";
}

// The window, the terminal, espeak-ng and the sound servers are loaded only by a program that
// chose them: the libraries the dynamic loader starts, as it lists them (Linux's loader).
#ifndef _WIN32
TEST(KoraliSay, LoadsTheLibrariesOfTheBackendsItChoseOnly) {
  testing::VoiceFixture voice;
  voice.writeSettings(testing::VoiceFixture::voiceSettings());
  voice.writeVoice({"$REDE"});
  const std::string unused[] = {"libSDL2", "libncursesw", "libespeak-ng", "libpulse", "libasound", "libX11", "libwayland"};
  const auto loaded = [&](const std::string& audio) {
    const testing::ProgramRun run =
        testing::runProgram(testing::buildProgram("korali-say"), {"Rede"}, "",
                            {"LD_DEBUG=libs", "KORALI_CONSOLE=headless", "KORALI_AUDIO=" + audio, "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(run.exitCode, 0) << audio;
    std::istringstream in(run.errors);
    std::set<std::string> found;
    for (std::string line; std::getline(in, line);) {
      if (line.find("calling init:") == std::string::npos) continue;
      for (const std::string& name : unused) {
        if (line.find("/" + name) != std::string::npos) found.insert(name);
      }
    }
    return found;
  };
  EXPECT_EQ(loaded("wav:" + voice.hostFile("say.wav")), std::set<std::string>{});
  const std::set<std::string> withSdl = loaded("sdl");
  EXPECT_TRUE(withSdl.contains("libSDL2"));
  EXPECT_FALSE(withSdl.contains("libncursesw") || withSdl.contains("libespeak-ng"));
}
#endif

// A deleted settings file, then the file the first run leaves: the installed voice speaks
// both times, with the data root as drive C:.
TEST(KoraliSay, SpeaksWithTheInstalledVoiceWhenThereIsNoSettingsFile) {
  testing::TempFolder home{"say"};
  std::filesystem::create_directories(home.file("config/Korali"));
  std::filesystem::create_directories(home.file("windows"));
  for (int run = 0; run < 2; ++run) {
    const std::string capture = home.file("say" + std::to_string(run) + ".wav");
    const testing::ProgramRun say = testing::runProgram(
        testing::buildProgram("korali-say"), {"Rede"}, "",
        {"KORALI_DRIVE_C", "KORALI_CONSOLE=headless", "KORALI_AUDIO=wav:" + capture,
         std::string(testing::kConfigHome) + "=" + home.file("config"), "KORALI_WINDOWS_DIR=" + home.file("windows")});
    EXPECT_EQ(say.exitCode, 0) << "run " << run << ": " << say.output;
    const std::vector<std::uint8_t> samples = testing::capturedSamples(capture);
    EXPECT_GT(std::count_if(samples.begin(), samples.end(), [](std::uint8_t s) { return s != 128; }), 1000)
        << "run " << run;
  }
}

}  // namespace
}  // namespace korali
