// korali-wifi as a user runs it on the headless console: the screen it prints, Enter typed
// only when it waits (each Enter it takes shows as the console's echo, so a missing or extra
// wait changes the screen), and the sound it captures with the fixture voice.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/Text.h"
#include "tests/speech/VoiceFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/tts/SoundTesting.h"
#include "tests/wifi/Transcripts.h"
#include "tests/support/Environment.h"
#include "tests/support/Libraries.h"
#include "tts/TtsEngine.h"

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

// How many texts are said before each Enter the report waits for: the hint after the first
// network is said after its last line shows.
std::vector<std::size_t> textsBeforeEachWait(const std::string& recorded) {
  std::vector<std::size_t> waits;
  std::istringstream lines(recorded);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line == "<Enter>") waits.push_back(count);
    if ((line.starts_with("+ ") && line.size() > 2) || line.starts_with("(said \"")) ++count;
  }
  return waits;
}

// Runs the program; whenever its screen has as many lines as come before a wait, and
// ready(wait) holds (it is asked again until it does, for at most a minute), types Enter.
ProgramRun runProgram(const testing::VoiceFixture& voice, const std::string& wlan, const std::vector<std::size_t>& waits,
                      const std::function<bool(std::size_t)>& ready = [](std::size_t) { return true; }) {
  const std::string capture = voice.hostFile("report.wav");
  testing::setEnvironment("KORALI_WLAN", wlan);
  testing::setEnvironment("KORALI_AUDIO", "wav:" + capture);
  std::size_t typed = 0;
  const testing::DrivenProgram driven = testing::driveProgram(
      testing::buildProgram("korali-wifi"), "", true, [&](const std::string& screen, testing::ChildProcess& program) {
        const auto lines = static_cast<std::size_t>(std::count(screen.begin(), screen.end(), '\n'));
        if (typed >= waits.size() || lines != waits[typed]) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!ready(typed) && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(ready(typed)) << "wait " << typed;
        if (program.writeInput("\n")) ++typed;
      });
  return {driven.output, driven.exitCode, testing::capturedSamples(capture)};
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

// A settings file saved in UTF-16 is named on the screen, with why, before the report; the
// voice then speaks from its default folders.
TEST_F(KoraliWifi, ASettingsFileInUtf16IsNamedOnTheScreen) {
  std::string wide = "\xFF\xFE";
  for (const char c : testing::VoiceFixture::voiceSettings()) wide += {c, '\0'};
  voice.writeSettings(wide);
  std::filesystem::create_directories(voice.hostFile("c/lumira/som"));
  for (const char* folder : {"letras", "difones"}) {
    std::filesystem::copy(voice.hostFile(std::string("c/") + folder), voice.hostFile(std::string("c/lumira/som/") + folder),
                          std::filesystem::copy_options::recursive);
  }
  const std::string recorded = test::kReportOpening +
                               platform::cp1252("+ Não foi possível abrir a interface de redes móveis\n") +
                               test::kReportClosing;
  std::vector<std::size_t> waits = linesBeforeEachWait(recorded);
  for (std::size_t& lines : waits) ++lines;  // the notice's line comes first
  const ProgramRun run = runProgram(voice, "none", waits);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.screen, "Configuração ignorada: " +
                            std::filesystem::path(voice.hostFile("config/Korali/Korali.ini")).make_preferred().string() +
                            " está em UTF-16, e o arquivo de configuração precisa ser texto ANSI (Windows-1252). "
                            "Valem os valores padrão, e nada é gravado nele, até que seja salvo como ANSI.\n" +
                            platform::cp1252ToUtf8(test::screenForm(recorded)));
  EXPECT_TRUE(audible(run.sound));
  EXPECT_EQ(voice.settingsText(), wide);
}

// Enter held down, as `yes '' | korali-wifi` types it: the report still ends whole and cleanly
// (the reader of standard input used to crash the exit, and to queue the flood in memory).
TEST_F(KoraliWifi, AFloodOfEnterEndsTheReportCleanly) {
  testing::setEnvironment("KORALI_WLAN", std::string("file:") + KORALI_WIFI_FIXTURES + "/two-interfaces.txt");
  testing::setEnvironment("KORALI_AUDIO", "null");
  const std::string flood(1 << 16, '\n');
  // Written until the program ends and the write fails.
  const testing::DrivenProgram run = testing::driveProgram(
      testing::buildProgram("korali-wifi"), "", true, [&](const std::string&, testing::ChildProcess& program) {
        while (program.writeInput(flood)) {
        }
      });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("Fim da varredura de redes\n"), std::string::npos) << run.output;
}

// The voice's start failure is the end of the program, and a failure: its message, Enter, code 1.
TEST(KoraliWifiVoice, AVoiceThatCannotStartEndsTheProgramInFailure) {
  testing::VoiceFixture voice;
  voice.writeSettings("[TRADUTOR]\r\nDIRDIFONES=c:\\nada\r\n");
  const ProgramRun run = runProgram(voice, "none", {2});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.screen.rfind("Erro de inicialização: 1\n", 0), 0u) << run.screen;
}

// The Portuguese TTS chosen in the settings, on the stand-in synthesizer whose samples count
// 1, 2, 3 ... through everything it was asked to say.
class KoraliWifiWithTheTts : public KoraliWifi {
 protected:
  void SetUp() override {
    voice.writeSettings(testing::VoiceFixture::voiceSettings() + "SAPI=S\r\n[SERVFALA]\r\nTIPOSAPI=3\r\n");
    voice.writeVoice({});
    testing::setEnvironment("FAKE_MBROLA_LOG", voice.hostFile("calls.log"));
    const std::string sabiatts = voice.hostFile("c/lumira/sabiatts/");
    tts::testing::installLibrary(voice.hostFile("c"), "fake_mbrola");
    for (const char* ext : {".nrl", ".exc", ".abr", ".pro", ".dfn"}) {
      std::filesystem::copy_file(tts::testing::installedDataFolder() + "/portug" + ext, sabiatts + "portug" + ext);
    }
    std::ofstream(sabiatts + "br4") << "voice";
  }
  std::vector<std::string> calls() const {
    std::istringstream log(readAll(voice.hostFile("calls.log")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }
  // Whether the synthesizer was given every one of the first `texts` texts said, the last to its
  // end: Enter typed before then stops that text, as it would a listener's.
  bool given(std::size_t texts) const {
    const std::vector<std::string> log = calls();
    const auto resets = static_cast<std::size_t>(std::count(log.begin(), log.end(), "reset"));
    const auto lastReset = std::find(log.rbegin(), log.rend(), "reset");
    return resets > texts || (resets == texts && std::find(log.rbegin(), lastReset, "flush") != lastReset);
  }
  static std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The capture files of one format, joined: the device writes a new file for each format.
  std::string captured(std::uint32_t rate) const {
    std::string data;
    for (int n = 1; n < 100; ++n) {
      const std::string file = readAll(voice.hostFile(n == 1 ? "report.wav" : "report-" + std::to_string(n) + ".wav"));
      if (file.size() < 44) break;
      if (tts::testing::le32(file, 24) == rate) data += file.substr(44);
    }
    return data;
  }
};

TEST_F(KoraliWifiWithTheTts, SpeaksEveryLineThroughTheTtsAndTheLastOneWhole) {
  const std::string recorded = test::twoInterfacesReport();
  const std::vector<std::size_t> texts = textsBeforeEachWait(recorded);
  const ProgramRun run = runProgram(voice, std::string("file:") + KORALI_WIFI_FIXTURES + "/two-interfaces.txt",
                                    linesBeforeEachWait(recorded), [&](std::size_t wait) { return given(texts[wait]); });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.screen, platform::cp1252ToUtf8(test::screenForm(recorded)));
  const std::vector<std::string> log = calls();
  EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), "reset")), test::spokenTexts(recorded).size());
  // Every sample the synthesizer made reached the 16 kHz device once and in order, the
  // closing line's last; the silence the device puts in for the time nothing was queued (a
  // loaded machine may take long enough between two texts) is left out, as the stand-in's
  // samples are never 0.
  const std::size_t made = tts::testing::expectedSamples([&] {
    std::vector<std::string> written;
    for (const auto& call : log) {
      if (call.starts_with("write ")) written.push_back(call.substr(6));
    }
    return written;
  }());
  std::vector<std::int16_t> sound = tts::testing::samplesOf(captured(16000));
  std::erase(sound, 0);
  EXPECT_EQ(sound, tts::testing::countUpTo(made));
  const std::string closing = platform::cp1252("Fim da varredura de redes");
  const auto last = std::find(log.rbegin(), log.rend(), "write ;Fim");
  ASSERT_NE(last, log.rend());
  std::string said;
  for (auto it = last.base() - 1; it != log.end(); ++it) {
    if (it->starts_with("write ;") && it->size() > 7) said += (said.empty() ? "" : " ") + it->substr(7);
  }
  EXPECT_EQ(said.substr(0, closing.size()), closing);
  EXPECT_TRUE(captured(11025).find_first_not_of('\x80') == std::string::npos) << "no built-in voice";
}

TEST_F(KoraliWifiWithTheTts, WithoutTheSynthesizerTheBuiltInVoiceSpeaks) {
  std::filesystem::remove(voice.hostFile("c/lumira/sabiatts/") + testing::synthesizerFileName());
  const std::string recorded = test::twoInterfacesReport();
  const ProgramRun run = runProgram(voice, std::string("file:") + KORALI_WIFI_FIXTURES + "/two-interfaces.txt",
                                    linesBeforeEachWait(recorded));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(audible(run.sound));
  EXPECT_TRUE(captured(16000).empty());
}

// The same with the synthesizer and the voice the build makes.
class KoraliWifiWithTheBuiltTts : public KoraliWifiWithTheTts {
 protected:
  void SetUp() override {
    KoraliWifiWithTheTts::SetUp();
    for (const std::string& name : {testing::synthesizerFileName(), std::string("br4")}) {
      const std::string to = voice.hostFile("c/lumira/sabiatts/") + name;
      std::filesystem::remove(to);
      std::filesystem::copy_file(tts::testing::installedDataFolder() + "/" + name, to);
    }
  }
};

double rms(const std::vector<std::int16_t>& samples, std::size_t from) {
  double sum = 0;
  for (std::size_t i = from; i < samples.size(); ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return samples.size() > from ? std::sqrt(sum / static_cast<double>(samples.size() - from)) : 0.0;
}

TEST_F(KoraliWifiWithTheBuiltTts, SpeaksEveryLineAt16kHzAsLongAsItsPhoLinesSay) {
  const std::string recorded = test::twoInterfacesReport();
  const ProgramRun run = runProgram(voice, std::string("file:") + KORALI_WIFI_FIXTURES + "/two-interfaces.txt",
                                    linesBeforeEachWait(recorded));
  EXPECT_EQ(run.exitCode, 0);
  // What the engine asks the synthesizer for, line after line as the program says them, but
  // for the silence of each line's opening pause, which is not sounded.
  const std::string data = tts::testing::installedDataFolder() + "/portug";
  ASSERT_TRUE(tts::loadTtsData(data + ".nrl", data + ".exc", data + ".abr", data + ".pro", data + ".dfn"));
  tts::ttsSetFactors(0.8, 1.0);
  std::size_t whole = 0, last = 0;
  std::string lastLine;
  for (const std::string& text : test::spokenTexts(recorded)) {
    lastLine = text;
    const auto pho = tts::ttsPhoLines(lastLine);
    const auto sound = std::find_if(pho.begin(), pho.end(),
                                    [](const std::string& l) { return !l.empty() && l[0] != ';' && l[0] != '_'; });
    last = tts::testing::expectedSamples(pho) - tts::testing::expectedSamples({pho.begin(), sound});
    whole += last;
  }
  ASSERT_EQ(lastLine, "Fim da varredura de redes");
  const auto sound = tts::testing::samplesOf(captured(16000));
  EXPECT_NEAR(static_cast<double>(sound.size()), static_cast<double>(whole), 0.01 * static_cast<double>(whole));
  EXPECT_GT(rms(sound, sound.size() - std::min(sound.size(), last)), 300.0) << "the closing line is heard";
  EXPECT_TRUE(captured(11025).find_first_not_of('\x80') == std::string::npos) << "no built-in voice";
}

}  // namespace
}  // namespace korali
