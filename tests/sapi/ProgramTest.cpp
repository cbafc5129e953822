// korali-wifi on the fixture Wi-Fi and the headless console, speaking through each kind of
// system voice: the private speech-dispatcher for types 5 and 54, the in-process engine for
// type 4, and the built-in voice when the service is not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>

#include "platform/audio/Audio.h"
#include "tests/sapi/PrivateSpeechd.h"
#include "tests/support/ChildProcess.h"
#include "tests/speech/VoiceFixture.h"
#include "tests/wifi/Transcripts.h"
#include "tests/support/Environment.h"

namespace korali {
namespace {

using Clock = std::chrono::steady_clock;

int spokenLines() {
  std::istringstream lines(test::twoInterfacesReport());
  int count = 0;
  for (std::string line; std::getline(lines, line);) count += line.starts_with("+ ");
  return count;
}

struct ProgramRun {
  std::string screen;
  int exitCode = -1;
  Clock::duration took{};
};

// Runs the program with Enter typed for every wait; `during` runs once, when the screen
// first holds `afterLines` lines.
template <typename During>
ProgramRun runProgram(const std::string& capture, std::size_t afterLines, During during) {
  testing::setEnvironment("KORALI_WLAN", std::string("file:") + KORALI_WIFI_FIXTURES + "/two-interfaces.txt");
  testing::setEnvironment("KORALI_AUDIO", "wav:" + capture);
  testing::setEnvironment("KORALI_CONSOLE", "headless");
  bool done = false;
  const auto start = Clock::now();
  // The console types one key each time the program waits for one.
  const testing::DrivenProgram driven = testing::driveProgram(
      testing::buildProgram("korali-wifi"), std::string(40, '\n'), false,
      [&](const std::string& screen, testing::ChildProcess&) {
        if (!done && static_cast<std::size_t>(std::count(screen.begin(), screen.end(), '\n')) >= afterLines) {
          done = true;
          during();
        }
      });
  return {driven.output, driven.exitCode, Clock::now() - start};
}

ProgramRun runProgram(const std::string& capture) {
  return runProgram(capture, 0, [] {});
}

// The sound the capture device was given, in every format it was opened with.
struct Captured {
  std::size_t builtinBytes = 0;  // 8-bit: the built-in voice and the click
  std::size_t audibleEngine = 0;  // 16-bit samples away from silence: the in-process engine
};

Captured captured(const testing::TempFolder& folder) {
  Captured out;
  for (const char* name : {"report.wav", "report-2.wav", "report-3.wav"}) {
    const std::string bytes = folder.read(name);
    platform::WaveImage image;
    if (!platform::parseWaveImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image)) continue;
    if (image.format.bitsPerSample == 8) {
      out.builtinBytes += static_cast<std::size_t>(std::count_if(image.samples, image.samples + image.length,
                                                                 [](std::uint8_t s) { return s != 128; }));
      continue;
    }
    for (std::size_t i = 0; i + 1 < image.length; i += 2) {
      const auto s = static_cast<std::int16_t>(image.samples[i] | image.samples[i + 1] << 8);
      out.audibleEngine += s > 1000 || s < -1000;
    }
  }
  return out;
}

class KoraliWifiSystemVoice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { daemon = std::make_unique<testing::PrivateSpeechd>(); }
  static void TearDownTestSuite() { daemon.reset(); }
  void SetUp() override {
    ASSERT_TRUE(daemon->ready());
    voice = std::make_unique<testing::VoiceFixture>();
    voice->writeVoice({});
    testing::useSpeechdIn(daemon->folder(), voice->root() + "/config");
  }
  void useServer(const char* type) {
    voice->writeSettings(testing::VoiceFixture::voiceSettings() + "SAPI=S\r\n[SERVFALA]\r\nTIPOSAPI=" + type + "\r\n");
  }
  std::string capture() const { return voice->hostFile("report.wav"); }
  testing::TempFolder& captureFolder() { return folder; }

  static std::unique_ptr<testing::PrivateSpeechd> daemon;
  std::unique_ptr<testing::VoiceFixture> voice;
  testing::TempFolder folder{"sapi-program"};
};

std::unique_ptr<testing::PrivateSpeechd> KoraliWifiSystemVoice::daemon;

class ThroughTheService : public KoraliWifiSystemVoice, public ::testing::WithParamInterface<const char*> {};

// Every line goes to the service and ends there, the last one too, before the program ends;
// the built-in voice says nothing.
TEST_P(ThroughTheService, EveryLineIsSpokenAndHeardToItsEnd) {
  useServer(GetParam());
  const int spokenBefore = daemon->textsSpoken();
  const int endedBefore = daemon->textsEnded();
  const ProgramRun run = runProgram(folder.file("report.wav"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.screen.find("Fim da varredura de redes"), std::string::npos);
  const int spoken = daemon->textsSpoken() - spokenBefore;
  EXPECT_EQ(spoken, spokenLines() + 1);  // and the blank of the start's check
  EXPECT_EQ(daemon->textsEnded() - endedBefore, spoken);
  EXPECT_EQ(captured(folder).builtinBytes, 0u);
}

INSTANTIATE_TEST_SUITE_P(Types, ThroughTheService, ::testing::Values("5", "54"),
                         [](const auto& info) { return std::string("TIPOSAPI") + info.param; });

TEST_F(KoraliWifiSystemVoice, TypeFourSpeaksEveryLineOnOurSoundDevice) {
  useServer("4");
  const ProgramRun run = runProgram(folder.file("report.wav"));
  EXPECT_EQ(run.exitCode, 0);
  const Captured sound = captured(folder);
  EXPECT_EQ(sound.builtinBytes, 0u);
  // Some 40 lines of speech: well over ten seconds of it.
  EXPECT_GT(sound.audibleEngine, 22050u * 10);
}

TEST_F(KoraliWifiSystemVoice, WithoutTheServiceTheBuiltInVoiceSpeaks) {
  testing::TempFolder none("speechd-none");
  testing::useSpeechdIn(none, voice->root() + "/config");
  useServer("5");
  const ProgramRun run = runProgram(folder.file("report.wav"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_GT(captured(folder).builtinBytes, 0u);
}

// Killed after a few lines: the program neither hangs nor crashes and goes on speaking with
// the built-in voice.
TEST_F(KoraliWifiSystemVoice, AServiceKilledMidReportHandsOverToTheBuiltInVoice) {
  testing::PrivateSpeechd own(voice->root() + "/config");
  ASSERT_TRUE(own.ready());
  useServer("5");
  const ProgramRun run = runProgram(folder.file("report.wav"), 8, [&] { own.kill(); });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.screen.find("Fim da varredura de redes"), std::string::npos);
  EXPECT_LT(run.took, std::chrono::seconds(30));
  EXPECT_GT(captured(folder).builtinBytes, 0u);
}

}  // namespace
}  // namespace korali
