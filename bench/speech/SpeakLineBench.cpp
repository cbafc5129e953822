// How soon a line starts to sound: the time from speakLine to the moment its first samples
// reach the sound output (the first buffer queued on the device), for the first line a
// process says and for the lines after it. Built-in voice on the test voice (every unit
// found) and, when it has been built, on the installed voice; null sound device, headless
// console. The line's text goes to a stream that drops it: the headless console would print
// every line among the results, and a screen write is not what delays the first sound.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <streambuf>

#include "platform/audio/AudioTesting.h"
#include "platform/system/Paths.h"
#include "speech/Modules.h"
#include "speech/SpeechOut.h"
#include "tests/speech/VoiceFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace audio = korali::platform::testing;

constexpr const char* kLine = "Rede segura encontrada com sinal forte";

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The modules start once per process, as in a program; only the voice changes between
// benchmarks (a second console start in one process is not what programs do).
struct Modules {
  Modules() { korali::startModules(); }
  ~Modules() { korali::stopModules(); }
};

// Seconds from `start` to the first buffer that reached the sound output; < 0 when none did.
double toFirstBuffer(Clock::time_point start) {
  const auto buffers = audio::audioEvents(audio::AudioCall::Buffer);
  return buffers.empty() ? -1 : std::chrono::duration<double>(buffers.front().time - start).count();
}

void timeFirstBuffers(benchmark::State& state) {
  static Modules modules;
  static double firstLineOfProcess = -1;  // ms; the runs that size a benchmark count too
  korali::speechStart(0, "");
  NullBuffer quiet;
  std::streambuf* screen = std::cout.rdbuf(&quiet);
  for (auto _ : state) {
    audio::startAudioRecording();
    const Clock::time_point start = Clock::now();
    korali::speakLine(kLine);
    const double seconds = toFirstBuffer(start);
    audio::stopAudioRecording();
    if (seconds < 0) {
      state.SkipWithError("nothing was played");
      break;
    }
    if (firstLineOfProcess < 0) firstLineOfProcess = seconds * 1000;
    state.SetIterationTime(seconds);
  }
  state.counters["first_line_of_process_ms"] = firstLineOfProcess;
  std::cout.rdbuf(screen);
  korali::speechFinish();
}

void testVoice(benchmark::State& state) {
  korali::testing::VoiceFixture voice;
  voice.writeSettings(korali::testing::VoiceFixture::voiceSettings());
  // The keys of the line as the fixture's rules cut it.
  voice.writeVoice({"$REDE", "$SEGURA", "$ENCONTR", "$A", "$D", "$CO", "$M", "$SINA", "$L", "$FORTE"});
  timeFirstBuffers(state);
}

// The voice of the build's data root, in its default folders.
void installedVoice(benchmark::State& state) {
  korali::testing::VoiceFixture voice;
  const std::string root = korali::platform::dataRoot();
  if (!korali::platform::fileExists(root + "/lumira/som/difones/DIFONES2.IND")) {
    state.SkipWithError("the voice has not been built");
    return;
  }
  setenv("KORALI_DRIVE_C", root.c_str(), 1);
  voice.writeSettings(
      "[TRADUTOR]\r\ndirLetras=c:\\lumira\\som\\letras\r\nDIRDIFONES=c:\\lumira\\som\\difones\r\n");
  timeFirstBuffers(state);
}

// The installed voice first, so that the first line of the process is said by it.
BENCHMARK(installedVoice)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(testVoice)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
