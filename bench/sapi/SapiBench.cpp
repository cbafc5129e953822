// How soon a system voice starts to sound and how soon it is silent again:
// - SAPI 5: speak to the service's begin event, and stop to its cancel event, on a private
//   speech-dispatcher with the null sound driver (which begins and cancels as a real one
//   does, but is not paced);
// - SAPI 4: the in-process engine's first samples, and a whole line's synthesis (what its
//   speak takes before returning, the sound then playing in the background).
// Manual time, one iteration per line; run with --benchmark_repetitions=50 for median and
// worst of 50.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/Console.h"
#include "platform/espeak/Espeak.h"
#include "sapi/Sapi5Voice.h"
#include "tests/sapi/PrivateSpeechd.h"

namespace {

using Clock = std::chrono::steady_clock;
using korali::kSapi51;

constexpr const char* kLine = "Rede segura encontrada com sinal forte";

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Service {
  Service() {
    setenv("KORALI_CONSOLE", "headless", 1);
    setenv("KORALI_AUDIO", "null", 1);
    started = daemon.ready() && korali::sapi5Start(kSapi51, 1, 0, 0, "");
  }
  ~Service() { korali::sapi5Finish(kSapi51); }
  korali::testing::PrivateSpeechd daemon;
  bool started = false;
};

Service& service() {
  static Service s;
  return s;
}

// Waits (pumping) until the service reports what `happened` looks for, up to two seconds.
template <typename Happened>
bool waitFor(Happened happened) {
  const auto until = Clock::now() + std::chrono::seconds(2);
  while (!happened() && Clock::now() < until) korali::sapi5IsSpeaking(kSapi51);
  return happened();
}

void sapi5SpeakToBegin(benchmark::State& state) {
  if (!service().started) return state.SkipWithError("no private speech-dispatcher");
  for (auto _ : state) {
    const auto start = Clock::now();
    korali::sapi5Speak(kSapi51, kLine);
    if (!waitFor([&] { return korali::sapi5LastEvents().begun > start; })) return state.SkipWithError("no begin");
    state.SetIterationTime(seconds(korali::sapi5LastEvents().begun - start));
    while (korali::sapi5IsSpeaking(kSapi51)) {
    }
  }
}

void sapi5StopToCancel(benchmark::State& state) {
  if (!service().started) return state.SkipWithError("no private speech-dispatcher");
  std::string longLine;
  for (int i = 0; i < 20; ++i) longLine += std::string(kLine) + ". ";
  for (auto _ : state) {
    const auto spoken = Clock::now();
    korali::sapi5Speak(kSapi51, longLine);
    if (!waitFor([&] { return korali::sapi5LastEvents().begun > spoken; })) return state.SkipWithError("no begin");
    const auto start = Clock::now();
    korali::sapi5Stop(kSapi51);
    if (!waitFor([&] { return korali::sapi5LastEvents().cancelled > start; })) return state.SkipWithError("no cancel");
    state.SetIterationTime(seconds(korali::sapi5LastEvents().cancelled - start));
  }
}

// The first samples of a line, and the whole line, from the in-process engine.
class Timed : public korali::platform::espeak::Receiver {
 public:
  bool samples(const std::int16_t*, std::size_t) override {
    if (first == Clock::time_point{}) first = Clock::now();
    return true;
  }
  bool clauseEnded() override { return true; }
  Clock::time_point first{};
};

template <bool wholeLine>
void sapi4Engine(benchmark::State& state) {
  namespace espeak = korali::platform::espeak;
  if (!espeak::start() || !espeak::selectVoice("roa/pt-BR")) return state.SkipWithError("no engine");
  for (auto _ : state) {
    Timed timed;
    const auto start = Clock::now();
    espeak::synthesise(kLine, timed);
    state.SetIterationTime(seconds((wholeLine ? Clock::now() : timed.first) - start));
  }
}

double worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

void perLine(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->ComputeStatistics("max", worst);
}

BENCHMARK(sapi5SpeakToBegin)->Apply(perLine);
BENCHMARK(sapi5StopToCancel)->Apply(perLine);
BENCHMARK(sapi4Engine<false>)->Name("sapi4FirstSamples")->Apply(perLine);
BENCHMARK(sapi4Engine<true>)->Name("sapi4WholeLine")->Apply(perLine);

}  // namespace
