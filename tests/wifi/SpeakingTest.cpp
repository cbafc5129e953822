// The report through the real speech front door and headless console, with a fixture voice:
// which lines are heard, where the waits are, and what a key pressed during a network does.
// Standard output is watched between the program and the console, so the sound queued while
// a line was being written is known exactly.
#include <gtest/gtest.h>


#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>

#include "app/ScanReport.h"
#include "console/ConsoleTesting.h"
#include "platform/audio/AudioTesting.h"
#include "speech/Modules.h"
#include "tests/speech/VoiceFixture.h"
#include "tests/wifi/Transcripts.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

namespace korali {
namespace {

using platform::testing::AudioCall;
using platform::testing::audioEvents;

std::size_t queuedBufferCount() { return audioEvents(AudioCall::Buffer).size(); }

bool audibleSince(std::size_t firstBuffer) {
  const auto buffers = audioEvents(AudioCall::Buffer);
  for (std::size_t i = firstBuffer; i < buffers.size(); ++i)
    for (std::uint8_t sample : buffers[i].bytes)
      if (sample != 128) return true;
  return false;
}

// Between std::cout and the console: each finished line goes to the transcript, "+ " before
// it when sound was queued while it was written. When keyAfterLine has just been finished, a
// key is pressed as the next line begins.
class WatchedOutput : public std::streambuf {
 public:
  WatchedOutput(std::streambuf* console, std::string& transcript, std::string keyAfterLine)
      : console_(console), transcript_(transcript), keyAfterLine_(std::move(keyAfterLine)) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    for (std::streamsize i = 0; i < count; ++i) take(text[i]);
    return console_->sputn(text, count);
  }

  int sync() override { return console_->pubsync(); }

 private:
  void take(char c) {
    if (!lineStarted_) {
      lineStarted_ = true;
      lineStartBuffer_ = queuedBufferCount();
      if (!keyAfterLine_.empty() && lastLine_ == keyAfterLine_) console::testing::typeKeys("\n");
    }
    if (c == '\r') return;
    if (c != '\n') {
      line_ += c;
      return;
    }
    transcript_ += (audibleSince(lineStartBuffer_) ? "+ " : "") + line_ + "\n";
    lastLine_ = line_;
    line_.clear();
    lineStarted_ = false;
  }

  std::streambuf* console_;
  std::string& transcript_;
  std::string keyAfterLine_;
  std::string line_, lastLine_;
  bool lineStarted_ = false;
  std::size_t lineStartBuffer_ = 0;
};

// Between std::cin and the console: a line read while no key waits gets Enter typed
// ("<Enter>"); one that finds a key already queued takes it ("<key>").
class EnterAtEveryWait : public std::streambuf {
 public:
  EnterAtEveryWait(std::streambuf* console, std::string& transcript) : console_(console), transcript_(transcript) {}

 protected:
  int_type underflow() override {
    if (console_->in_avail() <= 0) {
      const bool keyWaiting = !console::testing::queuedKeys().empty();
      transcript_ += keyWaiting ? "<key>\n" : "<Enter>\n";
      if (!keyWaiting) console::testing::typeKeys("\n");
    }
    const int_type c = console_->sbumpc();
    if (traits_type::eq_int_type(c, traits_type::eof())) return c;
    current_ = traits_type::to_char_type(c);
    setg(&current_, &current_, &current_ + 1);
    return c;
  }

 private:
  std::streambuf* console_;
  std::string& transcript_;
  char current_ = 0;
};

// The waits after the three networks of the fixture read a key each, which Enter answers
// with the console's echo, an empty line; the last wait is a line read.
constexpr std::size_t kNetworkWaits = 3;

std::string withNetworkWaitsEchoed(std::string transcript) {
  for (std::size_t i = 0; i < kNetworkWaits; ++i) {
    const std::size_t at = transcript.find("<Enter>\n");
    if (at != std::string::npos) transcript.erase(at, 7);
  }
  return transcript;
}

std::string spokenReport(const std::string& keyAfterLine = "") {
  testing::VoiceFixture voice;
  voice.writeSettings(testing::VoiceFixture::voiceSettings());
  voice.writeVoice({});  // letters sound as noise bursts, digits and symbols as their clips
  testing::setEnvironment("KORALI_WLAN", std::string("file:") + KORALI_WIFI_FIXTURES + "/two-interfaces.txt");
  startModules();
  console::testing::useInProcessKeys();
  console::testing::scriptKeys(std::string(kNetworkWaits, '\n'));  // typed as the waits come
  platform::testing::startAudioRecording();
  std::string transcript;
  WatchedOutput output(std::cout.rdbuf(), transcript, keyAfterLine);
  EnterAtEveryWait input(std::cin.rdbuf(), transcript);
  std::streambuf* consoleOut = std::cout.rdbuf(&output);
  std::streambuf* consoleIn = std::cin.rdbuf(&input);
  scanReport();
  std::cout.rdbuf(consoleOut);
  std::cin.rdbuf(consoleIn);
  platform::testing::stopAudioRecording();
  stopModules();
  return transcript;
}

// The console binds the standard streams once per process, so each report runs in a child.
std::string reportInChild(const std::string& keyAfterLine = "") {
  const testing::ProgramRun child = testing::runInChild([&] { return spokenReport(keyAfterLine); });
  return child.exitCode == 0 ? child.output : child.output + "<child failed>";
}

TEST(ScanReportSpeaking, EverySpokenLineIsHeardAndEveryNetworkAndTheEndWaitForEnter) {
  EXPECT_EQ(reportInChild(), withNetworkWaitsEchoed(test::withoutSpeechCalls(test::twoInterfacesReport())));
}

TEST(ScanReportSpeaking, AKeyDuringANetworkSilencesTheRestOfItAndAnswersTheWaitAfterIt) {
  std::string expected = withNetworkWaitsEchoed(test::withoutSpeechCalls(test::twoInterfacesReport()));
  const std::string silenced =
      "+ Rede 1\nRede segura\nNome: ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\nSinal: 12%\nAlgoritmos:  CCMP\n\n";
  const std::size_t from = expected.find("+ Rede 1\n");
  expected.replace(from, expected.find("\n\n", from) + 2 - from, silenced);
  EXPECT_EQ(reportInChild("Rede 1"), expected);
}

}  // namespace
}  // namespace korali
