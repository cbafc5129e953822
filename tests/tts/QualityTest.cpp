// Our rules and data against espeak-ng's Brazilian Portuguese on a fixed sample of the
// system word list, in a common broad transcription (see BroadTranscription.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "platform/system/Text.h"
#include "tests/support/ChildProcess.h"
#include "tests/tts/BroadTranscription.h"
#include "tests/tts/TtsTesting.h"
#include "tts/PhoLines.h"
#include "tts/TtsEngine.h"

namespace korali::tts {
namespace {

using testing::TempFolder;

constexpr const char* kWordList = "/usr/share/dict/brazilian";
constexpr std::size_t kSampleSize = 5000;
constexpr std::size_t kRandomSize = 3000;

// Takes a word in cp1252, one byte per letter, which is why the accented letters are written as
// escapes. Capitals, hyphens and apostrophes rule a word out, and y does not count as a vowel, so
// abbreviations made of consonants are left out as well.
bool isSampleWord(const std::string& cp1252) {
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyz\xE0\xE1\xE2\xE3\xE7\xE9\xEA\xED\xF3\xF4\xF5\xFA\xFC";
  static constexpr std::string_view kVowels = "aeiou\xE0\xE1\xE2\xE3\xE9\xEA\xED\xF3\xF4\xF5\xFA\xFC";
  return !cp1252.empty() && cp1252.find_first_not_of(kLetters) == std::string::npos &&
         cp1252.find_first_of(kVowels) != std::string::npos;
}

// Every n-th lower-case word with a vowel, n chosen so that the sample has kSampleSize words;
// with KORALI_QUALITY_SEED set, kRandomSize words drawn with that seed instead.
std::vector<std::string> sampleWords() {
  std::ifstream in(kWordList);
  std::vector<std::string> words;
  for (std::string line; std::getline(in, line);) {
    // A word that has no exact cp1252 form is skipped rather than changed, since the engine is
    // given cp1252 text.
    const auto word = platform::utf8ToCp1252Exact(line);
    if (word && isSampleWord(*word)) words.push_back(*word);
  }
  std::vector<std::string> sample;
  if (const char* seed = std::getenv("KORALI_QUALITY_SEED")) {
    // The same seed repeats the same draw with the same standard library. A value that is not a
    // number counts as 0.
    std::mt19937 draw(static_cast<std::mt19937::result_type>(std::strtoul(seed, nullptr, 10)));
    std::shuffle(words.begin(), words.end(), draw);
    // Without the minimum, resize would pad a short list with empty words.
    words.resize(std::min(words.size(), kRandomSize));
    return words;
  }
  // The division rounds down, so the last index, 4999 * step, stays inside the list: 12000 words
  // give step 2 and index 9998. With fewer than 5000 words the step is 0 and the sample stays
  // empty, which the size check in the test then reports.
  const std::size_t step = words.size() / kSampleSize;
  for (std::size_t i = 0; step > 0 && sample.size() < kSampleSize; i += step) sample.push_back(words[i]);
  return sample;
}

// espeak-ng's transcription of every word, one process for the whole sample.
std::vector<std::string> espeakLines(const std::vector<std::string>& words, const TempFolder& dir) {
  std::string text;
  for (const auto& w : words) text += platform::cp1252ToUtf8(w) + ".\n";
  const std::string file = dir.write("sample.txt", text);
  const korali::testing::ProgramRun espeak =
      korali::testing::runProgram("espeak-ng", {"-v", "pt-br", "-q", "-x", "--sep=_", "-f", file});
  std::vector<std::string> lines;
  std::istringstream out(espeak.output);
  for (std::string line; std::getline(out, line);) {
    const auto first = line.find_first_not_of(' ');
    lines.push_back(first == std::string::npos ? std::string() : line.substr(first));
  }
  return lines;
}

// The phoneme lines of the one word of a phoneme list.
std::vector<std::string> wordPhonemes(const std::vector<std::string>& list) {
  std::vector<std::string> phonemes;
  for (const auto& line : list) {
    // Leaves out the header line, the pauses and the empty line that ends a list.
    if (!line.empty() && line[0] != ';' && line[0] != '_') phonemes.push_back(line);
  }
  return phonemes;
}

// Every pair the timing stage finds missing from the diphone list, as it fills the gap.
void collectMisses(std::string_view text, std::set<std::string>& misses) {
  // The callback is a plain function without captures, so the set travels through the context
  // pointer. The observer is removed again before returning, because the set belongs to the caller
  // and may not outlive it.
  setDiphoneGapObserver(
      [](std::string_view first, std::string_view second, void* context) {
        static_cast<std::set<std::string>*>(context)->insert(std::string(first) + "-" + std::string(second));
      },
      &misses);
  // The lines are thrown away; the call is made for the gaps it reports on the way.
  ttsPhoLines(text);
  setDiphoneGapObserver(nullptr, nullptr);
}

// i and u against the glides y and w, where the written letters around them mislead: the u
// of qu and gu is no vowel before the i, an accent earlier makes a final ia/io a glide.
TEST(DataQuality, VowelsAndGlidesAreToldApart) {
  ASSERT_TRUE(testing::loadInstalledData());
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"aqui", {"a", "\xA8" "k", ">i"}},
      {"quilo", {"\xA8" "k", ">i", "\xA8" "l", "u"}},
      {"guia", {"\xA8" "g", ">i", "@"}},
      {"máquina", {"m", ">a", "\xA8" "k", "i", "n", "@"}},
      {"pai", {"\xA8" "p", ">a", "y"}},
      {"prêmio", {"p", "\xA8" "r", ">e", "m", "y", "u"}},
      {"macio", {"m", "a", "\xA8" "s", ">i", "w"}},
      {"guarda", {"\xA8" "g", "w", ">a", "r", "\xA8" "d", "@"}},
      {"atuávamos", {"a", "\xA8" "t", "w", ">a", "\xA8" "v", "a", "m", "u", "s2"}},
  };
  for (const auto& [word, phonemes] : cases) {
    EXPECT_EQ(wordPhonemes(ttsPhonemeList(platform::cp1252(word))), phonemes) << word;
  }
}

// Open and closed stressed e and o: by an ending rule (janela, papel, escola), against it by
// an exception (ele, pela, hoje, sobre), a plural found through its singular's entry or with
// one of its own where the vowel opens (bolos, jogos), an accent earlier keeping the rule off
// an unstressed vowel (pérola), an x word keeping its ks (anexo).
TEST(DataQuality, StressedEAndOAreOpenOrClosedAsInBrazil) {
  ASSERT_TRUE(testing::loadInstalledData());
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"janela", {"\xA8" "zh", "a", "n", ">eh", "\xA8" "l", "@"}},
      {"papel", {"\xA8" "p", "a", "\xA8" "p", ">eh", "w"}},
      {"escola", {"e", "s", "\xA8" "k", ">oh", "\xA8" "l", "@"}},
      {"ele", {">e", "\xA8" "l", "i"}},
      {"pela", {"\xA8" "p", ">e", "\xA8" "l", "@"}},
      {"hoje", {">o", "\xA8" "zh", "i"}},
      {"sobre", {"\xA8" "s", ">o", "b", "\xA8" "r", "i"}},
      {"bolos", {"\xA8" "b", ">o", "\xA8" "l", "u", "s2"}},
      {"jogos", {"\xA8" "zh", ">oh", "\xA8" "g", "u", "s2"}},
      {"pérola", {"\xA8" "p", ">eh", "\xA8" "r", "o", "\xA8" "l", "@"}},
      {"anexo", {"a", "n", ">eh", "k", "\xA8" "s", "u"}},
  };
  for (const auto& [word, phonemes] : cases) {
    EXPECT_EQ(wordPhonemes(ttsPhonemeList(platform::cp1252(word))), phonemes) << word;
  }
}

TEST(DataQuality, AgreesWithEspeakOnTheWordListSample) {
  if (!std::ifstream(kWordList)) GTEST_SKIP() << kWordList << " is not installed";
  ASSERT_TRUE(testing::loadInstalledData()) << ttsLastError();
  ttsSetFactors(0.8, 1.0);
  const auto words = sampleWords();
  ASSERT_EQ(words.size(), std::getenv("KORALI_QUALITY_SEED") ? kRandomSize : kSampleSize);
  TempFolder dir{"tts"};
  const auto espeak = espeakLines(words, dir);
  ASSERT_EQ(espeak.size(), words.size()) << "espeak-ng must print one line per word";

  std::size_t sameWord = 0, sameStress = 0, sameFine = 0;
  std::set<std::string> misses;
  std::string report;
  std::string paragraph;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto ours = testing::broadFromOurs(wordPhonemes(ttsPhonemeList(words[i])));
    const auto theirs = testing::broadFromEspeak(espeak[i]);
    sameWord += ours.segments == theirs.segments ? 1 : 0;
    sameStress += ours.stressKey == theirs.stressKey ? 1 : 0;
    const auto oursFine = testing::broadFromOurs(wordPhonemes(ttsPhonemeList(words[i])), testing::Detail::Fine);
    const auto theirsFine = testing::broadFromEspeak(espeak[i], testing::Detail::Fine);
    sameFine += oursFine.segments == theirsFine.segments ? 1 : 0;
    if (oursFine.segments != theirsFine.segments || ours.stressKey != theirs.stressKey) {
      report += platform::cp1252ToUtf8(words[i]) + "\t" + oursFine.segments + " " + ours.stressKey + "\t" +
                theirsFine.segments + " " + theirs.stressKey + "\t" + espeak[i] + "\n";
    }
    collectMisses(words[i], misses);
    paragraph += words[i] + (i % 12 == 11 ? ".\n" : " ");
  }
  // Pairs across word boundaries, as running text gives them.
  std::istringstream lines(paragraph);
  for (std::string line; std::getline(lines, line);) collectMisses(line, misses);
  if (const char* path = std::getenv("KORALI_QUALITY_REPORT")) std::ofstream(path) << report;

  const double wordShare = 100.0 * static_cast<double>(sameWord) / static_cast<double>(words.size());
  const double stressShare = 100.0 * static_cast<double>(sameStress) / static_cast<double>(words.size());
  const double fineShare = 100.0 * static_cast<double>(sameFine) / static_cast<double>(words.size());
  std::cout << "whole words agreeing: " << wordShare << " % (fine: " << fineShare
            << " %), stressed vowels agreeing: " << stressShare << " %, diphones missing: " << misses.size() << "\n";
  RecordProperty("wholeWordAgreement", std::to_string(wordShare));
  RecordProperty("fineWordAgreement", std::to_string(fineShare));
  RecordProperty("stressedVowelAgreement", std::to_string(stressShare));
  EXPECT_GE(wordShare, 90.0);
  EXPECT_GE(fineShare, 98.0);
  EXPECT_GE(stressShare, 97.0);
  EXPECT_TRUE(misses.empty()) << [&misses] {
    std::string all;
    for (const auto& m : misses) all += m + " ";
    return all;
  }();
}

}  // namespace
}  // namespace korali::tts
