// Every pair of neighbouring phonemes in the front end's pho lines, fillers included, is a
// diphone of the built voice br4: a pair it lacks is heard as silence. Texts: the whole system
// word list as running text, the report's own lines, and odd letter strings that only a filler
// can bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <utility>

#include "platform/system/Text.h"
#include "synth/VoiceDatabase.h"
#include "tests/tts/ReportLines.h"
#include "tests/tts/TtsTesting.h"
#include "tts/TtsEngine.h"

namespace korali::tts {
namespace {

constexpr const char* kWordList = "/usr/share/dict/brazilian";

// Each text the front end speaks, one line of text each.
std::vector<std::string> wordListLines() {
  std::ifstream in(kWordList);
  std::vector<std::string> lines;
  std::string line;
  int words = 0;
  for (std::string word; std::getline(in, word);) {
    const auto cp1252 = platform::utf8ToCp1252Exact(word);
    if (!cp1252) continue;
    line += *cp1252 + (++words % 12 == 0 ? "." : " ");
    if (words % 12 == 0) lines.push_back(std::exchange(line, {}));
  }
  lines.push_back(line);
  return lines;
}

// Runs of letters in any order, as in names, acronyms and typing slips: pairs no word holds.
std::vector<std::string> letterStrings() {
  static const std::string letters = platform::cp1252("abcdefghijklmnopqrstuvwxyzáâãàçéêíóôõúüBCDFGHJKLMNPQRSTVWXZ");
  std::mt19937 draw(21);
  std::vector<std::string> lines;
  for (int i = 0; i < 4000; ++i) {
    std::string line;
    for (int words = 1 + static_cast<int>(draw() % 3); words > 0; --words) {
      for (int n = 1 + static_cast<int>(draw() % 6); n > 0; --n) line += letters[draw() % letters.size()];
      line += ' ';
    }
    lines.push_back(line);
  }
  return lines;
}

class DiphoneCoverage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::loadInstalledData()) << ttsLastError();
    std::string why;
    ASSERT_EQ(synth::loadDatabase(testing::installedDataFolder() + "/br4", voice_, why), synth::LoadResult::ok) << why;
    ttsSetFactors(0.8, 1.0);
  }

  // The pairs of texts that the voice lacks, each with the first text that asked for it.
  std::map<std::string, std::string> missingPairs(const std::vector<std::string>& texts) const {
    std::map<std::string, std::string> missing;
    for (const std::string& text : texts) {
      int previous = voice_.phonemeIndex("_");
      for (const std::string& line : ttsPhoLines(text)) {
        if (line.empty() || line[0] == ';') continue;
        const std::string name = line.substr(0, line.find(' '));
        const int current = voice_.phonemeIndex(name);
        if (current < 0 || voice_.find(previous, current) == nullptr) {
          missing.emplace(voice_.phonemes[static_cast<std::size_t>(previous)].name + "-" + name, text);
        }
        if (current >= 0) previous = current;
      }
    }
    return missing;
  }

  synth::VoiceDatabase voice_;
};

std::string listed(const std::map<std::string, std::string>& missing) {
  std::string all;
  for (const auto& [pair, text] : missing) all += pair + " (\"" + platform::cp1252ToUtf8(text) + "\") ";
  return all;
}

TEST_F(DiphoneCoverage, TheWordListAndTheReportAskForNoPairTheVoiceLacks) {
  ASSERT_TRUE(std::ifstream(kWordList)) << kWordList << " is not installed";
  const auto words = wordListLines();
  ASSERT_GT(words.size(), 10000u);
  EXPECT_TRUE(missingPairs(words).empty()) << listed(missingPairs(words));
  const auto report = testing::reportLines();
  EXPECT_TRUE(missingPairs(report).empty()) << listed(missingPairs(report));
}

TEST_F(DiphoneCoverage, FillersBridgeEveryOddPairWithDiphonesOfTheVoice) {
  const auto odd = letterStrings();
  EXPECT_TRUE(missingPairs(odd).empty()) << listed(missingPairs(odd));
  // "RSI" (as "RSSI" was before it was spelled): the strong r meets s only through a filler.
  const auto rsi = ttsPhoLines("RSI");
  EXPECT_NE(std::find(rsi.begin(), rsi.end(), "_ 50"), rsi.end());
  EXPECT_TRUE(missingPairs({"RSI"}).empty());
}

}  // namespace
}  // namespace korali::tts
