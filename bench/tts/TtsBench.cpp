// The Portuguese front end from text to pho lines, as words per second, beside espeak-ng's
// text-to-phoneme run (as a process over a word list, and in-process through its library);
// and the whole TTS from the detector's report lines to samples, as seconds of sound made
// per second ("x real time"), beside espeak-ng's synthesis of the same lines.
#include <benchmark/benchmark.h>
#include <espeak-ng/speak_lib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/Paths.h"
#include "platform/system/Text.h"
#include "tests/support/TempFolder.h"
#include "tests/wifi/Transcripts.h"
#include "tts/TtsEngine.h"

namespace {

// 60 words; five times over it is the 300-word paragraph.
constexpr const char* kPiece =
    "A rede da biblioteca municipal aparece com sinal forte, mas exige senha. Perto da janela, o "
    "computador encontrou outras três redes: uma aberta, chamada Visitantes, e duas protegidas por "
    "criptografia. O leitor de tela anuncia cada nome devagar, espera a tecla Enter e continua. "
    "Quantas redes você consegue ouvir agora, às 10 horas? Depois disso, o programa termina sem perguntas.";

// The space after each copy keeps the last word of one from joining the first of the next.
std::string paragraphUtf8() {
  std::string text;
  for (int i = 0; i < 5; ++i) text += std::string(kPiece) + " ";
  return text;
}

// Splits at white space only, so punctuation stays with its word and does not count separately.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The counter is divided by the measured time, so it needs the words of all iterations: 300 words
// in 1000 iterations taking 0.5 s give 600000 words/s.
void perWord(benchmark::State& state, std::size_t wordCount) {
  state.counters["words/s"] = benchmark::Counter(static_cast<double>(wordCount) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

// The lines the detector speaks for its two-interface fixture (code page 1252).
std::vector<std::string> reportLines() {
  std::istringstream in(korali::test::twoInterfacesReport());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Keeps what follows the "+ " mark; a line with the mark alone has nothing to speak and is
    // left out.
    if (line.starts_with("+ ") && line.size() > 2) lines.push_back(line.substr(2));
  }
  return lines;
}

// Unlike perWord, this takes the total over all iterations, so callers must not pass the sound of
// a single pass.
void realTime(benchmark::State& state, double soundSeconds) {
  state.counters["x real time"] = benchmark::Counter(soundSeconds, benchmark::Counter::kIsRate);
}

// Text to samples through the synthesizer library the build installs, written to a file so
// that no sound device paces it.
void BM_TtsReportLines(benchmark::State& state) {
  korali::testing::TempFolder folder{"bench-tts"};
  const std::string wav = folder.file("report.wav");
  const std::string base = korali::platform::utf8ToCp1252(korali::platform::dataRoot()) + "/lumira/sabiatts/portug";
  korali::tts::ttsSetOutputFile(korali::platform::utf8ToCp1252(wav));
  if (!korali::tts::ttsInit("br4", base + ".nrl", base + ".exc", base + ".abr", base + ".pro", base + ".dfn")) {
    state.SkipWithError("the TTS cannot start (libmbrola.so and br4 in the data root's lumira/sabiatts)");
    return;
  }
  korali::tts::ttsSetFactors(0.8, 1.0);
  const auto lines = reportLines();
  for (auto _ : state) {
    for (const auto& line : lines) benchmark::DoNotOptimize(korali::tts::ttsSpeak(line));
  }
  // The file is measured only after the engine has finished with it, so that its size covers the
  // sound of all iterations.
  korali::tts::ttsFinish();
  korali::tts::ttsSetOutputFile("");
  // Takes off the 44-byte WAV header and counts 32000 bytes to a second: a file of 320044 bytes is
  // 10 s of sound.
  realTime(state, static_cast<double>(folder.read("report.wav").size() - 44) / 32000.0);
}
BENCHMARK(BM_TtsReportLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// Filled by the callback and read by the benchmark once its loop is over.
long espeakSamples = 0;

// Returning 0 tells espeak-ng to go on; 1 would stop the synthesis.
int countSamples(short*, int count, espeak_EVENT*) {
  espeakSamples += count;
  return 0;
}

// Initialised once and left running: terminating the library in this mode does not return.
const int espeakRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);

bool espeakStarted() { return espeakRate > 0 && espeak_SetVoiceByName("pt-br") == EE_OK; }

void BM_EspeakSynthReportLines(benchmark::State& state) {
  if (!espeakStarted()) {
    state.SkipWithError("libespeak-ng cannot start");
    return;
  }
  espeak_SetSynthCallback(countSamples);
  std::vector<std::string> lines;
  for (const auto& line : reportLines()) lines.push_back(korali::platform::cp1252ToUtf8(line));
  // Cleared once per run, not per iteration, because realTime wants the total. The library may
  // call this function several times while it settles the iteration count, and earlier samples
  // must not carry over.
  espeakSamples = 0;
  for (auto _ : state) {
    for (const auto& line : lines) {
      // The size includes the closing zero byte. In synchronous mode the call returns after its
      // callbacks have run, so the count is complete when the loop ends.
      espeak_Synth(line.c_str(), line.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    }
  }
  espeak_SetSynthCallback(nullptr);
  realTime(state, static_cast<double>(espeakSamples) / espeakRate);
}
BENCHMARK(BM_EspeakSynthReportLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrontEndParagraph(benchmark::State& state) {
  const std::string base = korali::platform::utf8ToCp1252(korali::platform::dataRoot()) + "/lumira/sabiatts/portug";
  // Loads the language data without starting the synthesizer, since only the step from text to pho
  // lines is timed.
  if (!korali::tts::loadTtsData(base + ".nrl", base + ".exc", base + ".abr", base + ".pro", base + ".dfn",
                                [](const std::string&) {})) {
    state.SkipWithError("the data files cannot be loaded");
    return;
  }
  korali::tts::ttsSetFactors(0.8, 1.0);
  const std::string text = korali::platform::utf8ToCp1252(paragraphUtf8());
  const std::size_t count = words(paragraphUtf8()).size();
  // Guards the comparison when kPiece is edited: with another count the error is reported and the
  // timed loop does not run.
  if (count != 300) state.SkipWithError("the paragraph must have 300 words");
  for (auto _ : state) benchmark::DoNotOptimize(korali::tts::ttsPhoLines(text));
  perWord(state, count);
}
BENCHMARK(BM_FrontEndParagraph)->Unit(benchmark::kMicrosecond);

void BM_EspeakProcessWordList(benchmark::State& state) {
  const std::string file = "/tmp/korali-tts-bench-words.txt";
  const auto list = words(paragraphUtf8());
  {
    // The inner block closes the stream, so the whole list is on disk before espeak-ng reads it.
    std::ofstream out(file);
    for (const auto& w : list) out << w << "\n";
  }
  // With -q no sound is made and -x writes the phonemes, which are discarded. Each iteration also
  // pays for the shell, the process start and the loading of the voice.
  const std::string command = "espeak-ng -v pt-br -q -x -f " + file + " > /dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("espeak-ng did not run");
      break;
    }
  }
  std::remove(file.c_str());
  perWord(state, list.size());
}
// The work happens in a child process, whose processor time is not charged to this thread; only
// wall-clock time shows it.
BENCHMARK(BM_EspeakProcessWordList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EspeakLibraryParagraph(benchmark::State& state) {
  if (!espeakStarted()) {
    state.SkipWithError("libespeak-ng cannot start");
    return;
  }
  const std::string text = paragraphUtf8();
  for (auto _ : state) {
    // Each call handles one clause and moves position on, setting it to null at the end of the
    // text. It must therefore start from the beginning again in each iteration.
    const void* position = text.c_str();
    while (position != nullptr) {
      benchmark::DoNotOptimize(espeak_TextToPhonemes(&position, espeakCHARS_UTF8, 0));
    }
  }
  perWord(state, words(text).size());
}
BENCHMARK(BM_EspeakLibraryParagraph)->Unit(benchmark::kMicrosecond);

}  // namespace
