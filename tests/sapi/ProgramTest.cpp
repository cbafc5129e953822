// korali-wifi on the fixture Wi-Fi and the headless console, speaking through each kind of
// system voice: the private speech-dispatcher for types 5 and 54, the in-process engine for
// type 4, and the built-in voice when the service is not there.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <filesystem>

#include "platform/audio/Audio.h"
#include "tests/sapi/PrivateSpeechd.h"
#include "tests/sapi/SsipClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/speech/VoiceFixture.h"
#include "tests/wifi/Transcripts.h"

namespace korali {
namespace {

using Clock = std::chrono::steady_clock;

int spokenLines() { return static_cast<int>(test::spokenTexts(test::twoInterfacesReport()).size()); }

struct ProgramRun {
  std::string screen;
  int exitCode = -1;
  Clock::duration took{};
};

// Runs the program with `input` as its keys (Enter for every wait unless told otherwise);
// `during`(program) runs once, when the screen first holds `afterLines` lines or `afterText`.
template <typename During>
ProgramRun runProgram(const std::string& capture, std::size_t afterLines, const std::string& afterText,
                      const std::string& input, During during) {
  testing::setEnvironment("KORALI_WLAN", std::string("file:") + KORALI_WIFI_FIXTURES + "/two-interfaces.txt");
  testing::setEnvironment("KORALI_AUDIO", "wav:" + capture);
  testing::setEnvironment("KORALI_CONSOLE", "headless");
  bool done = false;
  const auto start = Clock::now();
  // The console types one key each time the program waits for one.
  const testing::DrivenProgram driven = testing::driveProgram(
      testing::buildProgram("korali-wifi"), input, input.empty(),
      [&](const std::string& screen, testing::ChildProcess& program) {
        if (done || static_cast<std::size_t>(std::count(screen.begin(), screen.end(), '\n')) < afterLines ||
            screen.find(afterText) == std::string::npos) {
          return;
        }
        done = true;
        during(program);
      });
  return {driven.output, driven.exitCode, Clock::now() - start};
}

ProgramRun runProgram(const std::string& capture, std::size_t afterLines = 0, void (*during)() = nullptr) {
  return runProgram(capture, afterLines, "", std::string(40, '\n'), [&](testing::ChildProcess&) {
    if (during) during();
  });
}

// The program the test is running: the child of this process named korali-wifi (the
// daemons are children too).
pid_t runningProgram() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::istringstream children(testing::readFileAt(task.path() / "children"));
    for (pid_t pid; children >> pid;) {
      if (testing::readFileAt("/proc/" + std::to_string(pid) + "/comm").starts_with("korali-wifi")) return pid;
    }
  }
  return -1;
}

bool screenSays(const ProgramRun& run, const char* utf8Text) { return run.screen.find(utf8Text) != std::string::npos; }

// The notices of a system voice not heard are said once.
int systemVoiceNotices(const ProgramRun& run) {
  const std::string notice = "A voz do sistema";
  int count = 0;
  for (auto at = run.screen.find(notice); at != std::string::npos; at = run.screen.find(notice, at + 1)) ++count;
  return count;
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
  EXPECT_EQ(spoken, spokenLines());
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
  EXPECT_TRUE(screenSays(run, "A voz do sistema não pôde ser usada: o speech-dispatcher não está rodando")) << run.screen;
  EXPECT_EQ(systemVoiceNotices(run), 1);
  EXPECT_GT(captured(folder).builtinBytes, 0u);
}

// A screen reader (message priority, as Orca) speaks for seconds when the report starts: the
// report waits its turn in the daemon, never cuts it short, and the built-in voice stays
// silent.
TEST_F(KoraliWifiSystemVoice, TheReportWaitsItsTurnBehindAScreenReader) {
  useServer("5");
  testing::SsipClient reader(daemon->socketPath(), "message");
  const int theirs = reader.say(testing::longSpeech(100));
  ASSERT_TRUE(reader.waitFor(theirs, 701, std::chrono::milliseconds(5000)));
  const int spokenBefore = daemon->textsSpoken();
  const ProgramRun run = runProgram(folder.file("report.wav"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(screenSays(run, "A voz do sistema"));
  EXPECT_EQ(captured(folder).builtinBytes, 0u);
  EXPECT_EQ(daemon->textsSpoken() - spokenBefore, spokenLines());
  const auto reports = reader.reports(theirs);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().code, 702);  // ended, not cancelled
}

// Killed after a few lines: the program neither hangs nor crashes and goes on speaking with
// the built-in voice.
TEST_F(KoraliWifiSystemVoice, AServiceKilledMidReportHandsOverToTheBuiltInVoice) {
  testing::PrivateSpeechd own(voice->root() + "/config");
  ASSERT_TRUE(own.ready());
  useServer("5");
  static testing::PrivateSpeechd* killed;
  killed = &own;
  const ProgramRun run = runProgram(folder.file("report.wav"), 8, [] { killed->kill(); });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(screenSays(run, "Fim da varredura de redes"));
  EXPECT_TRUE(screenSays(run, "A voz do sistema parou: o speech-dispatcher foi encerrado. Continua a voz interna."));
  EXPECT_LT(run.took, std::chrono::seconds(30));
  EXPECT_GT(captured(folder).builtinBytes, 0u);
}

// A daemon stopped (SIGSTOP) before the start or in the middle of the report: the program
// says why once and reads the report with the built-in voice, within seconds.
TEST_F(KoraliWifiSystemVoice, AStoppedDaemonIsLeftWithinSeconds) {
  struct Case {
    const char* name;
    std::size_t stopAfterLines;  // 0: before the start
    const char* notice;
  };
  for (const Case& c : {Case{"at the start", 0, "A voz do sistema não pôde ser usada: o speech-dispatcher não responde."},
                        Case{"mid-report", 8, "A voz do sistema parou: o speech-dispatcher não responde."}}) {
    testing::PrivateSpeechd own(voice->root() + "/config");
    ASSERT_TRUE(own.ready());
    useServer("5");
    static testing::PrivateSpeechd* stopped;
    stopped = &own;
    if (c.stopAfterLines == 0) own.stop();
    const ProgramRun run = runProgram(folder.file("report.wav"), c.stopAfterLines, [] { stopped->stop(); });
    EXPECT_EQ(run.exitCode, 0) << c.name;
    EXPECT_TRUE(screenSays(run, "Fim da varredura de redes")) << c.name;
    EXPECT_TRUE(screenSays(run, c.notice)) << c.name << "\n" << run.screen;
    EXPECT_EQ(systemVoiceNotices(run), 1) << c.name;
    EXPECT_LT(run.took, std::chrono::seconds(40)) << c.name;
    EXPECT_GT(captured(folder).builtinBytes, 0u) << c.name;
    own.resume();
  }
}

// Started by the program on a machine without sound, the daemon begins the first line and
// never ends it: the program says why, goes on with the built-in voice and does not leave
// the daemon running.
TEST_F(KoraliWifiSystemVoice, ADaemonStartedForTheProgramThatCannotPlayIsStopped) {
  testing::TempFolder session("speechd-spawned");
  std::filesystem::create_directories(session.path() / "run");
  chmod(session.file("run").c_str(), 0700);
  testing::setEnvironment("XDG_RUNTIME_DIR", session.file("run"));
  testing::setEnvironment("PULSE_SERVER", "unix:" + session.file("no-sound-server"));
  testing::writeFileAt(voice->root() + "/config/speech-dispatcher/speechd.conf",
                       "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                       "DefaultModule espeak-ng\nAudioOutputMethod \"pulse\"\n"
                       "LogDir \"" + session.file("log") + "\"\n");
  useServer("5");
  const ProgramRun run = runProgram(folder.file("report.wav"));
  testing::unsetEnvironment("PULSE_SERVER");
  const std::string pidFile = session.read("run/speech-dispatcher/pid/speech-dispatcher.pid");
  ASSERT_FALSE(pidFile.empty()) << "no daemon was started";
  const pid_t spawned = std::atoi(pidFile.c_str());
  const auto ended = Clock::now();
  while (testing::processRuns(spawned) && Clock::now() - ended < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const bool leftRunning = testing::processRuns(spawned);
  if (leftRunning) kill(spawned, SIGKILL);
  EXPECT_FALSE(leftRunning);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(screenSays(run, "A voz do sistema parou: o speech-dispatcher começou a falar e não terminou")) << run.screen;
  EXPECT_GT(captured(folder).builtinBytes, 0u);
}

// However the program is ended while a line of its own waits in the daemon behind a screen
// reader's text, that line is cancelled and the screen reader's is not.
TEST_F(KoraliWifiSystemVoice, EveryEndCancelsTheProgramsOwnTextsAndOnlyThose) {
  useServer("5");
  struct Case {
    const char* name;
    int signal;  // 0: the window's close button
  };
  for (const Case& c : {Case{"SIGTERM", SIGTERM}, Case{"SIGHUP", SIGHUP}, Case{"SIGINT", SIGINT},
                        Case{"window closed", 0}}) {
    testing::SsipClient reader(daemon->socketPath(), "message");
    const int cancelsBefore = daemon->countInLog("Cancel received");
    int theirs = -1;
    // As the first network's last line shows, the screen reader starts a long text; the
    // line queues behind it (or, said first, is over), and the program waits for Enter.
    const ProgramRun run = runProgram(folder.file("report.wav"), 0, "Algoritmos", "", [&](testing::ChildProcess& program) {
      theirs = reader.say(testing::longSpeech(30));
      if (c.signal != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(runningProgram(), c.signal);
      } else {
        const std::string close = "{Close}";
        EXPECT_TRUE(program.writeInput(close));
      }
    });
    ASSERT_TRUE(reader.waitFor(theirs, 702, std::chrono::milliseconds(30000)))
        << c.name << ": " << (reader.reports(theirs).empty() ? 0 : reader.reports(theirs).back().code);
    const int spokenAfterTheirs = daemon->textsSpoken();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(daemon->textsSpoken(), spokenAfterTheirs) << c.name << ": our line was spoken after theirs";
    EXPECT_EQ(daemon->countInLog("Cancel received") - cancelsBefore, 1) << c.name;
  }
}

// espeak-ng without its data: the program says why and reads the report with the built-in
// voice, instead of being ended by the library.
TEST_F(KoraliWifiSystemVoice, TypeFourWithoutItsDataFallsBackAndSaysWhy) {
  testing::TempFolder empty("espeak-data");
  testing::setEnvironment("ESPEAK_DATA_PATH", empty.path().string());
  useServer("4");
  const ProgramRun run = runProgram(folder.file("report.wav"));
  testing::unsetEnvironment("ESPEAK_DATA_PATH");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(screenSays(run, "A voz do sistema não pôde ser usada: o motor de fala não pôde começar")) << run.screen;
  EXPECT_TRUE(screenSays(run, "Fim da varredura de redes"));
  EXPECT_GT(captured(folder).builtinBytes, 0u);
}

}  // namespace
}  // namespace korali
