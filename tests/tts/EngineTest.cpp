/*
 * Drives the text-to-speech engine from data files to finished lines: the fixture writes five
 * small files to a temporary folder, loadTtsData reads them, and ttsPhoLines turns text into
 * phonemes with durations and pitch points. Loaded data, the last error and the phoneme carried
 * between runs outlive a call, so TearDown releases the data after a test. The failure tests
 * remove or replace one file of a complete set, and the last test speaks very long input.
 */
#include "tts/TtsEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/system/Text.h"
#include "tests/tts/TtsTesting.h"
#include "tests/support/Environment.h"

namespace korali::tts {
namespace {

using platform::cp1252;
using Lines = std::vector<std::string>;

std::vector<std::string>& shown = testing::shownMessages();
constexpr auto record = testing::recordMessage;

// A small, complete data set: enough rules for "casa" and "sim", pitch and durations.
class EngineTest : public ::testing::Test {
 protected:
  // Writes files but loads nothing, so a test can still replace one before load(). The table tests
  // call it again by hand to restore the full set and an empty message list for their next case.
  void SetUp() override {
    shown.clear();
    write("nrl", "(C)=k|\n(A)\\%=@|\n(A)=a|\n(S)%=s2|\n#(S)#=z|\n(S)=s|\n(I)=i|\n(M)=m|\n");
    // The doubled s makes a pair, s-s, that the diphone list below lacks, so "sim" also exercises
    // the filler.
    write("exc", "sim=ssim\n");
    write("abr", "Sr=senhor\n");
    write("pro", "[DURAÇÃO]\nk=80\na=100\n@=60\nz=70\ns=90\ni=70\nm=60\n__=50\n_,=150\n_?=300\n"
                 "[CHAVES]\nsim=AD\n[PROSÓDIA]\nHERTZ=100\nTABHERTZ=50,60,70,80,90,100,110,120,130,140\n"
                 "||?" "?=519\n|?" "?|=?55\n|AD|=444\n");
    write("dfn", "_-k\nk-a\na-z\nz-@\n@-_\n_-_\n@-s\ns-i\ni-m\nm-_\n");
  }
  void TearDown() override { releaseTtsData(); }
  // The literals here are UTF-8, while the engine reads its files as Windows-1252.
  void write(const std::string& ext, const std::string& utf8) { dir_.write("portug." + ext, cp1252(utf8)); }
  bool load() {
    return loadTtsData(dir_.file("portug.nrl"), dir_.file("portug.exc"), dir_.file("portug.abr"),
                       dir_.file("portug.pro"), dir_.file("portug.dfn"), record);
  }
  testing::TempFolder dir_{"tts"};
};

TEST_F(EngineTest, TextBecomesThePhoLinesSentToTheSynthesizer) {
  ASSERT_TRUE(load());
  ttsSetFactors(1.0, 1.0);
  ttsPhoLines("a");  // a run ends in silence, and its last phoneme carries over to the next run
  // From the stressed vowel on, durations are multiplied by 1.45 and cut to whole numbers: a 100
  // gives 145, z 70 gives 101. For sim the pattern 519 picks TABHERTZ entries 5, 1 and 9, counted
  // from 0: 100 on the first phoneme, 60 on the stressed one, 140 on the last. Neither _-s nor s-s
  // is a listed diphone, so "_ 50" goes in before both s.
  EXPECT_EQ(ttsPhoLines("Casa, sim?"),
            (Lines{";",    "_ 50 50 100", ";Casa", "k 80 50 100", "a 145 80 100", "z 101",  "@ 87 50 100",
                   ";,",   "_ 150 50 100", ";sim", "_ 50",        "s 90 50 100",  "_ 50",   "s 90",
                   "i 101 80 60", "m 87 50 140", ";?", "_ 300 50 140", ";", "_ 50 50 100", "_ 50"}));
  EXPECT_TRUE(ttsPhoLines("   ").empty());
  EXPECT_TRUE(shown.empty());
}

TEST_F(EngineTest, ProsodyMessagesAreShownOnTheConsole) {
  testing::TempFolder home{"tts"};
  korali::testing::setEnvironment("KORALI_CONSOLE", "headless");
  korali::testing::setEnvironment(korali::testing::kConfigHome, home.file(""));
  korali::testing::setEnvironment("KORALI_DRIVE_C", home.file(""));
  korali::testing::setEnvironment("KORALI_WINDOWS_DIR", home.file(""));
  // Only the [PROSÓDIA] section is left out; the other four files stay valid, so the failure can
  // come from this one alone.
  write("pro", "[DURAÇÃO]\n[CHAVES]\n");
  ::testing::internal::CaptureStdout();
  // Called without the record callback, unlike load(), so the message takes the default way to
  // standard output. Capture has to start before this call.
  const bool loaded = loadTtsData(dir_.file("portug.nrl"), dir_.file("portug.exc"), dir_.file("portug.abr"),
                                  dir_.file("portug.pro"), dir_.file("portug.dfn"));
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(loaded);
  EXPECT_NE(out.find("Sabiatts: Prosódia: especificações ausentes\n"), std::string::npos) << out;
}

TEST_F(EngineTest, EachFailingFileGivesItsErrorText) {
  // The last column counts the messages shown. It tells pro from dfn, which share one error text:
  // only the prosody reader reports a message of its own.
  const std::tuple<const char*, const char*, std::size_t> cases[] = {
      {"nrl", "Erro na base de dados de português", 0},
      {"exc", "Erro na base de dados de português", 0},
      {"abr", "Erro no arquivo de abreviaturas", 0},
      {"pro", "Erro no arquivo de prosódia", 1},
      {"dfn", "Erro no arquivo de prosódia", 0},
  };
  for (const auto& [ext, error, messages] : cases) {
    SetUp();
    std::filesystem::remove(dir_.file(std::string("portug.") + ext));
    EXPECT_FALSE(load()) << ext;
    EXPECT_EQ(ttsLastError(), cp1252(error)) << ext;
    EXPECT_EQ(shown.size(), messages) << ext;
  }
}

TEST_F(EngineTest, RulesOrDiphonesWithoutAUsableLineFailTheLoad) {
  // The non-empty contents hold lines that yield nothing: comments, a rule with no letters in its
  // parentheses, one with no opening parenthesis, and entries that name no pair.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"nrl", "", "Erro na base de dados de português"},
      {"nrl", "; only a comment\n()=a|\n\x01)=b|\n", "Erro na base de dados de português"},
      {"dfn", "", "Erro no arquivo de prosódia"},
      {"dfn", "; comment\n! other\n-- 12\na\n", "Erro no arquivo de prosódia"},
  };
  for (const auto& [ext, content, error] : cases) {
    SetUp();
    dir_.write(std::string("portug.") + ext, content);
    EXPECT_FALSE(load()) << ext << ": " << content;
    EXPECT_EQ(ttsLastError(), cp1252(error)) << ext;
  }
}

// Garbage, empty files, overlong lines and files over capacity: a clear load result, and
// speaking afterwards neither crashes nor overflows.
TEST_F(EngineTest, BadDataFilesAreRefusedOrReadSafely) {
  std::string garbage;
  unsigned seed = 12345;
  for (int i = 0; i < 65536; ++i) {
    seed = seed * 1103515245 + 12345;
    // A fixed seed gives the same bytes on each run. Bits 16 to 23 are taken because the low bits
    // of such a generator repeat after short periods.
    garbage += static_cast<char>(seed >> 16);
  }
  const std::string longLine(1 << 20, 'a');
  std::string manyRules, manyEntries, manyDiphones;
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    manyRules += "(A)" + n + "=a|\n";
    manyEntries += "w" + n + "=a" + n + "\n";
    manyDiphones += "a" + n + "-b\n";
  }
  std::string durations, keys, pitchPatterns;
  for (int i = 0; i < 400; ++i) {
    durations += "p" + std::to_string(i) + "=50\n";
    pitchPatterns += "ZZ||=123\n";
  }
  for (int i = 0; i < 3000; ++i) keys += "w" + std::to_string(i) + "=AD\n";
  const std::string fullPro = "[DURAÇÃO]\n" + durations + "[CHAVES]\n" + keys + "[PROSÓDIA]\n" + pitchPatterns;
  struct Case {
    const char* ext;
    std::string content;  // bytes as written
    bool loads;
  };
  // The expected result depends on the file: exc and abr load with whatever stands here, pro only
  // with its three filled sections, and the long dfn line fails because it holds no pair.
  const Case cases[] = {
      {"nrl", garbage, true},   {"exc", garbage, true},   {"abr", garbage, true},  {"pro", garbage, false},
      {"dfn", garbage, true},   {"nrl", "", false},        {"exc", "", true},       {"abr", "", true},
      {"pro", "", false},       {"dfn", "", false},       {"nrl", "(" + longLine, true},
      {"exc", longLine, true},  {"abr", "x=" + longLine, true}, {"dfn", longLine, false},
      {"pro", cp1252("[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n") + longLine, false},
      {"nrl", manyRules, true}, {"exc", manyEntries, true}, {"abr", manyEntries, true},
      {"dfn", manyDiphones, true}, {"pro", cp1252(fullPro), true},
  };
  for (const auto& c : cases) {
    SetUp();
    dir_.write(std::string("portug.") + c.ext, c.content);
    EXPECT_EQ(load(), c.loads) << c.ext;
    if (!c.loads) continue;
    // The sentence passes through exceptions, punctuation, a number and an abbreviation, so
    // whichever table was replaced is consulted while speaking.
    const Lines pho = ttsPhoLines(cp1252("Casa, sim? 1.234 é Sr. Lima."));
    ASSERT_FALSE(pho.empty()) << c.ext;
    EXPECT_EQ(pho.back().substr(0, 2), "_ ") << c.ext;
  }
}

TEST_F(EngineTest, AMegabyteLineIsSpokenInFull) {
  ASSERT_TRUE(load());
  constexpr std::size_t kMegabyte = 1 << 20;
  std::string text;
  while (text.size() < kMegabyte) text += "casa sim, 12345 ";
  std::size_t words = 0;
  for (const auto& line : ttsPhoLines(text)) words += line == ";casa" ? 1 : 0;
  // The repeated piece is 16 characters long, so the text is exactly 1048576 characters and must
  // give 65536 ";casa" lines; a lost or split word changes the count.
  EXPECT_EQ(words, text.size() / 16);
  // A long word, digits, digits with hyphens, consonants: each still ends in silence.
  constexpr std::size_t kLong = 1 << 16;
  const std::string longWord = "a" + std::string(kLong, 's');
  std::string hyphens;
  while (hyphens.size() < kLong) hyphens += "1-";
  for (const auto& line : {longWord, std::string(kLong, '7'), hyphens, std::string(kLong, 'b')}) {
    const Lines pho = ttsPhoLines(line);
    ASSERT_GT(pho.size(), 2u);
    EXPECT_EQ(pho.back().substr(0, 2), "_ ");
  }
}

}  // namespace
}  // namespace korali::tts
