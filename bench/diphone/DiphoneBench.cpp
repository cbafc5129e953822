// Speed of the built-in voice beside espeak-ng's in the same process: words per second
// through the letter-to-sound rules (espeak-ng: espeak_TextToPhonemes), and seconds of speech
// made per second of time (real-time factor) for sentences of words without punctuation, so
// that no punctuation pause counts as speech. The built-in voice starts as the programs
// start it (the timing of the default speed) and plays to the null device.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diphone/DiphoneSynth.h"
#include "diphone/LetterToSound.h"
#include "platform/system/Paths.h"
#include "platform/system/Text.h"
#include "speech/Modules.h"
#include "speech/SpeechOut.h"
#include "tests/support/TempFolder.h"
#include "voice/EspeakVoice.h"

namespace {

namespace fs = std::filesystem;
using namespace korali;

constexpr std::size_t kWords = 10000;

// 10 000 words spread over the whole Brazilian Portuguese word list.
std::vector<std::string> wordList() {
  std::ifstream in("/usr/share/dict/brazilian");
  std::vector<std::string> all;
  for (std::string line; std::getline(in, line);) all.push_back(platform::utf8ToCp1252(line));
  std::vector<std::string> words;
  for (std::size_t i = 0; i < kWords && !all.empty(); ++i) words.push_back(all[i * all.size() / kWords]);
  return words;
}

// A rule set shaped like a real one: context rules first, then each letter alone.
std::string benchRules() {
  std::string rules =
      "; bench rules\n"
      "(CH)=x|\n(C)+=s|\n(C)=k|\n(G)+=j|\n(GU)+=g|\n(G)=g|\n(LH)=lh|\n(L)[=w|\n(L)=l|\n"
      "(NH)=nh|\n#(N)[=~|\n(N)=n|\n#(M)[=~|\n(M)=m|\n(QU)+=k|\n(QU)=kw|\n(Q)=k|\n"
      "(RR)=rr|\n%(R)=rr|\n|(R)=rr|\n#(R)#=r|\n(R)=rr|\n#(S)#=z|\n(SS)=s|\n(S)=s|\n"
      "#(X)#=z|\n(X)=x|\n(Z)%=s|\n(Z)=z|\n(E)%=i|\n(E)\\%=i|\n(E)=e|\n(O)%=u|\n(O)\\%=u|\n(O)=o|\n"
      "(A)=a|\n(I)=i|\n(U)=u|\n(H)=|\n";
  for (char c = 'A'; c <= 'Z'; ++c) rules += std::string("(") + c + ")=" + static_cast<char>(c - 'A' + 'a') + "|\n";
  rules += "(')=|\n(`)=|\n(^)=^|\n(~)=~|\n(\")=|\n";
  return rules;
}

// A generated voice: an entry of 1000 samples for every one- and two-letter key and their
// circumflex forms, so that fallbacks and whole entries both occur.
void writeGeneratedVoice(const std::string& c) {
  std::ofstream(c + "/difones/regras.rgr") << benchRules();
  std::ofstream(c + "/difones/portug.exc") << "voce=vo^se\n";
  std::vector<std::string> keys;
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (char a : letters) {
    keys.push_back(std::string("$") + a);
    for (char b : letters) keys.push_back(std::string("$") + a + b);
  }
  for (char v : std::string("AEIOU")) keys.push_back(std::string("$") + v + "CIRC");
  std::sort(keys.begin(), keys.end());
  std::string index, samples;
  for (const std::string& key : keys) {
    const std::uint32_t position = static_cast<std::uint32_t>(samples.size());
    index += static_cast<char>(key.size());
    index += (key + std::string(8, '\0')).substr(0, 8);
    index += '\xE8';  // 1000 samples
    index += '\x03';
    for (int i = 0; i < 4; ++i) index += static_cast<char>(position >> (8 * i));
    samples += std::string(1000, static_cast<char>(40 + key.size()));
  }
  std::ofstream(c + "/difones/DIFONES2.IND", std::ios::binary) << index;
  std::ofstream(c + "/difones/DIFONES2.DIF", std::ios::binary) << samples;
}

// The installed voice of the build when it has been generated, else a generated one; the
// settings, the Windows folder and a generated voice live in a temporary folder.
struct BenchVoice {
  korali::testing::TempFolder folder{"bench-diphone"};
  std::string root = folder.path().string();
  std::string name;
  BenchVoice() {
    for (const char* sub : {"config/Korali", "c/lumira/som/letras", "c/lumira/som/difones", "windows"})
      fs::create_directories(root + "/" + sub);
    const std::string installed = platform::dataRoot();
    const bool useInstalled = fs::exists(installed + "/lumira/som/difones/DIFONES2.IND");
    name = useInstalled ? "installed voice" : "generated voice";
    if (!useInstalled) writeGeneratedVoice(root + "/c/lumira/som");
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("KORALI_DRIVE_C", useInstalled ? installed.c_str() : (root + "/c").c_str(), 1);
    setenv("KORALI_WINDOWS_DIR", (root + "/windows").c_str(), 1);
    setenv("KORALI_CONSOLE", "headless", 1);
    setenv("KORALI_AUDIO", "null", 1);
    std::ofstream(root + "/config/Korali/Korali.ini")
        << "[TRADUTOR]\ndirLetras=c:\\lumira\\som\\letras\nDIRDIFONES=c:\\lumira\\som\\difones\n";
    startModules();
    speechStart(0, "");
  }
  ~BenchVoice() {
    speechFinish();
    stopModules();
  }
};

BenchVoice& voice() {
  static BenchVoice v;
  return v;
}

void BM_TextToPhonemes(benchmark::State& state) {
  state.SetLabel(voice().name);
  const std::vector<std::string> words = wordList();
  for (auto _ : state) {
    for (const std::string& word : words) benchmark::DoNotOptimize(textToPhonemes(word));
  }
  state.counters["words_per_second"] =
      benchmark::Counter(static_cast<double>(words.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TextToPhonemes)->Unit(benchmark::kMillisecond);

// Sentences of ten words of the list, in code page 1252.
std::vector<std::string> sentences() {
  const std::vector<std::string> words = wordList();
  std::vector<std::string> out;
  for (std::size_t i = 0; i + 10 <= 500; i += 10) {
    std::string text;
    for (std::size_t j = i; j < i + 10; ++j) text += words[j] + " ";
    out.push_back(text);
  }
  return out;
}

// The counter is seconds of speech assembled per second.
void BM_SynthSpeak(benchmark::State& state) {
  state.SetLabel(voice().name);
  std::vector<std::string> phonemes;
  for (const std::string& text : sentences()) phonemes.push_back(textToPhonemes(text));
  std::size_t samples = 0;
  setSoundImageObserver([&](const unsigned char*, std::size_t length) { samples += length - 44; });
  for (auto _ : state) {
    for (const std::string& line : phonemes) synthSpeak(line, false);
  }
  setSoundImageObserver({});
  state.counters["realtime_factor"] = benchmark::Counter(static_cast<double>(samples) / 11025.0, benchmark::Counter::kIsRate);
  state.counters["speech_s_per_iteration"] = static_cast<double>(samples) / 11025.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SynthSpeak)->Unit(benchmark::kMillisecond);

// espeak-ng in this process, on the same words and sentences.
struct Espeak {
  korali::testing::TempFolder folder{"bench-espeak"};
  Espeak() {
    if (!voice::startEspeak(KORALI_ESPEAK_DATA, folder.path().string())) std::abort();
  }
  ~Espeak() { voice::stopEspeak(); }
};

Espeak& espeak() {
  static Espeak e;
  return e;
}

void BM_EspeakTextToPhonemes(benchmark::State& state) {
  espeak();
  std::vector<std::string> words;
  for (const std::string& word : wordList()) words.push_back(platform::cp1252ToUtf8(word));
  for (auto _ : state) {
    for (const std::string& word : words) benchmark::DoNotOptimize(voice::textToEspeakPhonemes(word));
  }
  state.counters["words_per_second"] =
      benchmark::Counter(static_cast<double>(words.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EspeakTextToPhonemes)->Unit(benchmark::kMillisecond);

void BM_EspeakSynth(benchmark::State& state) {
  espeak();
  std::vector<std::string> texts;
  for (const std::string& text : sentences()) texts.push_back(platform::cp1252ToUtf8(text));
  std::size_t samples = 0;
  for (auto _ : state) {
    for (const std::string& text : texts) samples += voice::speakText(text, {}).size();
  }
  state.counters["realtime_factor"] = benchmark::Counter(static_cast<double>(samples) / 22050.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EspeakSynth)->Unit(benchmark::kMillisecond);

}  // namespace
