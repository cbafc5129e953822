// The synthesizer on the detector's report lines, with br4 from the data root: pho lines to
// samples as multiples of real time, the wait for the first samples, and the whole TTS (text
// to samples); espeak-ng speaking the same text in the same run, for the ratios.
#include <benchmark/benchmark.h>
#include <espeak-ng/speak_lib.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/system/Paths.h"
#include "platform/system/Text.h"
#include "synth/Mbrola.h"
#include "tts/TtsEngine.h"

namespace {

constexpr int kRate = 16000;

const std::vector<std::string> kReportUtf8 = {
    "Detector de redes WIFI - v 1.0",
    "Número de interfaces de rede: 1",
    "Interface Intel Wi-Fi 6 AX201 160MHz",
    "Rede principal: Profile Casa da Maria",
    "RSSI -47 dbm",
    "Interface: 1 com 3 redes",
    "Rede 1",
    "Rede segura",
    "Nome: Biblioteca Municipal",
    "Sinal: 82%",
    "Algoritmos: WPA2-PSK CCMP",
    "Fim da varredura de redes",
};

std::string folder() { return korali::platform::utf8ToCp1252(korali::platform::dataRoot()) + "/lumira/sabiatts/"; }

bool ready(benchmark::State& state) {
  static const bool loaded = [] {
    const std::string base = folder() + "portug";
    if (!korali::tts::loadTtsData(base + ".nrl", base + ".exc", base + ".abr", base + ".pro", base + ".dfn",
                                  [](const std::string&) {})) {
      return false;
    }
    korali::tts::ttsSetFactors(0.8, 1.0);
    return init_MBR((folder() + "br4").c_str()) >= 0;
  }();
  if (!loaded) state.SkipWithError("br4 or the TTS data cannot be loaded (build the data root first)");
  setNoError_MBR(-63);
  return loaded;
}

const std::vector<std::vector<std::string>>& reportPho() {
  static const std::vector<std::vector<std::string>> lines = [] {
    std::vector<std::vector<std::string>> out;
    for (const std::string& text : kReportUtf8) {
      out.push_back(korali::tts::ttsPhoLines(korali::platform::utf8ToCp1252(text)));
      for (std::string& line : out.back()) line += "\r\n";
    }
    return out;
  }();
  return lines;
}

// As the engine drives it: reset, then each line written and read out, flushed at the end.
std::size_t speakPho(const std::vector<std::string>& lines, std::vector<short>& buffer) {
  std::size_t samples = 0;
  reset_MBR();
  for (const std::string& line : lines) {
    write_MBR(line.c_str());
    for (int n; (n = read_MBR(buffer.data(), static_cast<int>(buffer.size()))) > 0;) samples += static_cast<std::size_t>(n);
  }
  flush_MBR();
  for (int n; (n = read_MBR(buffer.data(), static_cast<int>(buffer.size()))) > 0;) samples += static_cast<std::size_t>(n);
  return samples;
}

void realTime(benchmark::State& state, std::size_t samplesPerIteration, int rate) {
  state.counters["x_real_time"] = benchmark::Counter(
      static_cast<double>(samplesPerIteration) / rate * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Samples per second of sound made, over all report lines per iteration.
template <typename SpeakAll>
void measure(benchmark::State& state, SpeakAll speakAll) {
  if (!ready(state)) return;
  std::vector<short> buffer(64000);
  std::size_t samples = 0;
  for (auto _ : state) samples = speakAll(buffer);
  realTime(state, samples, kRate);
}

void BM_SynthPhoLines(benchmark::State& state) {
  measure(state, [](std::vector<short>& buffer) {
    std::size_t samples = 0;
    for (const auto& lines : reportPho()) samples += speakPho(lines, buffer);
    return samples;
  });
}
BENCHMARK(BM_SynthPhoLines)->Unit(benchmark::kMillisecond);

// Time from the first write of a text to the first samples read, lines written one by one.
void BM_SynthFirstSamples(benchmark::State& state) {
  if (!ready(state)) return;
  std::vector<short> buffer(64000);
  const std::vector<std::string>& lines = reportPho()[8];
  double worst = 0;
  for (auto _ : state) {
    reset_MBR();
    const auto begin = std::chrono::steady_clock::now();
    int got = 0;
    for (std::size_t i = 0; i < lines.size() && got <= 0; ++i) {
      write_MBR(lines[i].c_str());
      got = read_MBR(buffer.data(), 64000);
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    worst = std::max(worst, us);
    state.PauseTiming();
    flush_MBR();
    while (read_MBR(buffer.data(), 64000) > 0) {
    }
    state.ResumeTiming();
  }
  state.counters["worst_us"] = worst;
}
BENCHMARK(BM_SynthFirstSamples)->Unit(benchmark::kMicrosecond);

void BM_TtsTextToSamples(benchmark::State& state) {
  measure(state, [](std::vector<short>& buffer) {
    std::size_t samples = 0;
    for (const std::string& text : kReportUtf8) {
      std::vector<std::string> lines = korali::tts::ttsPhoLines(korali::platform::utf8ToCp1252(text));
      for (std::string& line : lines) line += "\r\n";
      samples += speakPho(lines, buffer);
    }
    return samples;
  });
}
BENCHMARK(BM_TtsTextToSamples)->Unit(benchmark::kMillisecond);

std::size_t espeakSamples = 0;
int countSamples(short*, int count, espeak_EVENT*) {
  espeakSamples += static_cast<std::size_t>(count > 0 ? count : 0);
  return 0;
}

void BM_EspeakSameText(benchmark::State& state) {
  // Initialised once and left running: terminating the library in this mode does not return.
  static const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
  if (rate <= 0 || espeak_SetVoiceByName("pt-br") != EE_OK) {
    state.SkipWithError("libespeak-ng cannot start");
    return;
  }
  espeak_SetSynthCallback(countSamples);
  std::size_t samples = 0;
  for (auto _ : state) {
    espeakSamples = 0;
    for (const std::string& text : kReportUtf8) {
      espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
      espeak_Synchronize();
    }
    samples = espeakSamples;
  }
  realTime(state, samples, rate);
}
BENCHMARK(BM_EspeakSameText)->Unit(benchmark::kMillisecond);

}  // namespace
