// How soon a line spoken by a system voice starts to sound, from speakLine on:
// - types 5 and 54: to the service's begin event, on a private speech-dispatcher with the
//   null sound driver (which begins and cancels as a real one does, but is not paced);
// - type 4: to the in-process engine's first samples reaching the sound output (null device);
// and, for the service, how soon a stop is answered by its cancel event. bench-speech times
// the built-in voice the same way. One line per iteration; run with
// --benchmark_repetitions=50 for the median and worst of 50.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/audio/AudioTesting.h"
#include "sapi/Sapi5Voice.h"
#include "speech/Modules.h"
#include "speech/SpeechOut.h"
#include "tests/sapi/PrivateSpeechd.h"
#include "tests/speech/VoiceFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace audio = korali::platform::testing;

constexpr const char* kLine = "Rede segura encontrada com sinal forte";

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The spoken lines are dropped while a benchmark runs; the screen comes back before the
// benchmark's results are written to it.
class QuietScreen {
 public:
  QuietScreen() : screen_(std::cout.rdbuf(&quiet_)) {}
  ~QuietScreen() { std::cout.rdbuf(screen_); }

 private:
  NullBuffer quiet_;
  std::streambuf* screen_;
};

// One process as a program runs: the modules once, the fixture's settings and built-in
// voice, the private daemon; each benchmark starts the front door with its server type.
struct Setting {
  Setting() : daemon(voice.root() + "/config") {
    voice.writeVoice({});
    korali::startModules();
  }
  ~Setting() { korali::stopModules(); }
  korali::testing::VoiceFixture voice;
  korali::testing::PrivateSpeechd daemon;
};

// Starts the front door with the server type; false when the server did not start.
bool startWith(const char* type) {
  static Setting setting;
  setting.voice.writeSettings(korali::testing::VoiceFixture::voiceSettings() +
                              "SAPI=S\r\n[SERVFALA]\r\nVOZ=1\r\nTIPOSAPI=" + type + "\r\n");
  korali::speechStart(0, "");
  return setting.daemon.ready();
}

template <typename Happened>
bool waitFor(Happened happened) {
  const auto until = Clock::now() + std::chrono::seconds(2);
  while (!happened() && Clock::now() < until) korali::isSpeaking();
  return happened();
}

bool begunSince(Clock::time_point t) { return korali::sapi5LastEvents().begun > t; }

void serviceToBegin(benchmark::State& state, const char* type) {
  if (!startWith(type)) return state.SkipWithError("no private speech-dispatcher");
  const QuietScreen quiet;
  for (auto _ : state) {
    const auto start = Clock::now();
    korali::speakLine(kLine);
    if (!waitFor([&] { return begunSince(start); })) {
      state.SkipWithError("the service did not begin the line");
      break;
    }
    state.SetIterationTime(seconds(korali::sapi5LastEvents().begun - start));
    korali::waitPendingSpeech();
  }
  korali::speechFinish();
}

void serviceStopToCancel(benchmark::State& state) {
  if (!startWith("5")) return state.SkipWithError("no private speech-dispatcher");
  const QuietScreen quiet;
  std::string longLine;
  for (int i = 0; i < 20; ++i) longLine += std::string(kLine) + ". ";
  for (auto _ : state) {
    const auto spoken = Clock::now();
    korali::speakLine(longLine);
    if (!waitFor([&] { return begunSince(spoken); })) {
      state.SkipWithError("the service did not begin the line");
      break;
    }
    const auto start = Clock::now();
    korali::stopSpeech();
    if (!waitFor([&] { return korali::sapi5LastEvents().cancelled > start; })) {
      state.SkipWithError("the service did not cancel the line");
      break;
    }
    state.SetIterationTime(seconds(korali::sapi5LastEvents().cancelled - start));
  }
  korali::speechFinish();
}

void engineToFirstSamples(benchmark::State& state) {
  startWith("4");
  const QuietScreen quiet;
  for (auto _ : state) {
    audio::startAudioRecording();
    const auto start = Clock::now();
    korali::speakLine(kLine);
    const auto buffers = audio::audioEvents(audio::AudioCall::Buffer);
    audio::stopAudioRecording();
    if (buffers.empty()) {
      state.SkipWithError("the engine played nothing");
      break;
    }
    state.SetIterationTime(seconds(buffers.front().time - start));
    korali::waitPendingSpeech();
  }
  korali::speechFinish();
}

double worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

void perLine(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->ComputeStatistics("max", worst);
}

BENCHMARK_CAPTURE(serviceToBegin, type5, "5")->Apply(perLine);
BENCHMARK_CAPTURE(serviceToBegin, type54, "54")->Apply(perLine);
BENCHMARK(serviceStopToCancel)->Apply(perLine);
BENCHMARK(engineToFirstSamples)->Apply(perLine);

}  // namespace
