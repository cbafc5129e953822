/*
 * Checks the way from words to phoneme lines: exceptions rewrite a word, rules turn its letters
 * into lines, and transcribeTokens adds pauses and joins neighbouring words. Each test writes its
 * own rule or exception text to a temporary file and loads it, so the expected lines depend on
 * nothing but the text shown in the test. The loaded tables are shared by the process and are
 * released after each test.
 */
#include "tts/Transcription.h"

#include <gtest/gtest.h>

#include "platform/system/Text.h"
#include "tests/tts/TtsTesting.h"

namespace korali::tts {
namespace {

using platform::cp1252;
using Lines = std::vector<std::string>;

class TranscriptionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    releaseRules();
    releaseExceptions();
  }
  // The text is converted before it is written, since the loaders and the words under test both
  // work on code page 1252 bytes.
  void rules(const std::string& text) { ASSERT_TRUE(loadRules(dir_.write("portug.nrl", cp1252(text)))); }
  void exceptions(const std::string& text) { ASSERT_TRUE(loadExceptions(dir_.write("portug.exc", cp1252(text)))); }
  // A stress of 0 asks for no marker; otherwise it is the position, from 1, of the letter whose
  // first line gets ">". An empty line closes the word.
  static Lines word(std::string_view w, int stress) {
    Lines list;
    transcribeWord(w, stress, list);
    return list;
  }
  testing::TempFolder dir_{"tts"};
};

TEST_F(TranscriptionTest, RulesRewriteLettersInFileOrder) {
  // The part in brackets is the text to match and the part after "=" its replacement, ended by
  // "|". The first fitting rule wins, so (CH) is never reached behind (C).
  rules("; letters\n(A)=a|\n(B)=b&e|\n(H)=|\n(C)=k|\n(CH)=x|\n(X)=a&b&c&d&e&f&g|\n");
  EXPECT_EQ(word("AQA", 0), (Lines{"a", "a", ""}));                   // no rule for Q: skipped
  EXPECT_EQ(word("AB", 0), (Lines{"a", "b", "e", ""}));               // "&" gives two lines
  EXPECT_EQ(word("HA", 0), (Lines{"a", ""}));                         // empty replacement
  EXPECT_EQ(word("AHA", 2), (Lines{"a", ">a", ""}));                  // the marker moves on
  EXPECT_EQ(word("BA", 1), (Lines{">b", "e", "a", ""}));              // once per word
  EXPECT_EQ(word("CHA", 0), (Lines{"k", "a", ""}));                   // (C) comes first in the file
  // "a&b&c&d&e&f" is exactly 11 characters, so the "&g" after it is lost.
  EXPECT_EQ(word("X", 0), (Lines{"a", "b", "c", "d", "e", "f", ""}));  // 11 characters are used
}

TEST_F(TranscriptionTest, ContextSymbols) {
  struct Case {
    const char* rule;
    const char* word;
    bool matches;
  };
  const Case cases[] = {
      {"(X)#=q|", "XA", true},    {"(X)#=q|", "XB", false},   {"(X)%=q|", "AX", true},
      {"(X)%=q|", "XA", false},   {"(X)&=q|", "XL", true},    {"(X)&=q|", "XB", false},
      {"(X)*B=q|", "XB", true},   {"(X)*=q|", "XL", false},   {"(X)+=q|", "XÉ", true},
      {"(X)+=q|", "XA", false},   {"(X)[=q|", "X", true},     {"(X)[=q|", "XB", true},
      {"(X)[=q|", "XH", false},   {"(X)[=q|", "XA", false},   {"(X)\\%=q|", "XS", true},
      {"(X)\\%=q|", "X", true},   {"(X)\\%=q|", "XSS", false}, {"(X)AB=q|", "XA", false},
      {"#(X)=q|", "ÃX", true},    {"#(X)=q|", "BX", false},   {"%(X)=q|", "X", true},
      {"%(X)=q|", "AX", false},   {"](X)=q|", "ÔX", true},    {"](X)=q|", "EX", false},
      {"_(X)=q|", "X", true},     {"_(X)=q|", "AX", true},    {"_(X)=q|", "BX", false},
      {"|(X)=q|", "SX", true},    {"|(X)=q|", "LX", false},   {"AB(X)=q|", "ABX", true},
      {"AB(X)=q|", "BX", false},
  };
  for (const auto& c : cases) {
    // Each load must replace the rules before it: "(X)%" has to fail on "XA", which the earlier
    // "(X)#" would have matched.
    rules(c.rule);
    const Lines out = word(cp1252(c.word), 0);
    // A match gives "q" and the closing empty line. Without one only the empty line is left, as
    // the other letters have no rule and are skipped.
    EXPECT_EQ(out.size() == 2 && out[0] == "q", c.matches) << c.rule << " " << c.word;
  }
}

TEST_F(TranscriptionTest, LinesWithoutAUsableMiddleAreNotStored) {
  // An empty middle would never advance the walk; these lines must not be stored.
  rules("\nabc\n()=z|\n(\x01)=z|\n(ABCDEFG)=long|\n");
  // The middle is cut to ABCDE, which matches the first five letters; X then has no rule.
  EXPECT_EQ(word("ABCDEX", 0), (Lines{"long", ""}));  // the middle keeps 5 letters
  EXPECT_EQ(word("XYZ", 1), (Lines{""}));
}

TEST_F(TranscriptionTest, ExceptionsAreFoundThroughAFinalSOrM) {
  // Spaces around "=" belong to the entry: the second line is found as "TÁXI " with its space and
  // gives " TÁKSI", while "TÁXI" alone is not found.
  exceptions("casa=kaza\nTÁXI = táksi\nsem igual\n\n");
  // A final S or M is set aside for the lookup and put back on the result. In CASASM both are, one
  // after the other.
  const std::pair<const char*, const char*> cases[] = {
      {"CASA", "KAZA"}, {"CASAS", "KAZAS"}, {"CASAM", "KAZAM"}, {"CASASM", "KAZASM"},
      {"CASO", "CASO"}, {"S", "S"},         {"TÁXI ", " TÁKSI"}, {"TÁXI", "TÁXI"},
      {"SEM IGUAL", "SEM IGUAL"},
  };
  for (const auto& [in, out] : cases) {
    std::string w = cp1252(in);
    applyExceptions(w);
    EXPECT_EQ(w, cp1252(out)) << in;
  }
}

TEST_F(TranscriptionTest, ExceptionsKeepTheFirst15000AndCutLongLines) {
  // 250 letters, the "=" and 4 more characters make 255, so the value that remains is "abcd".
  std::string many = std::string(250, 'x') + "=abcdefghij\n";  // read up to 255 characters
  // With the long line as the first entry, w14999 is the 15000th and w15000 falls outside the
  // table.
  for (int i = 1; i <= 15000; ++i) many += "w" + std::to_string(i) + "=a" + std::to_string(i) + "\n";
  exceptions(many);
  std::string cut(250, 'X');
  applyExceptions(cut);
  EXPECT_EQ(cut, "ABCD");
  std::string last = "W14999", over = "W15000";
  applyExceptions(last);
  applyExceptions(over);
  EXPECT_EQ(last, "A14999");
  EXPECT_EQ(over, "W15000");
}

TEST_F(TranscriptionTest, ShortAndListedWordsAreUnstressed) {
  for (const char* w : {"A", "DE", "POR", "DAS", "DOS", "COM", "NÃO", "SIM"}) {
    EXPECT_TRUE(isUnstressedWord(cp1252(w))) << w;
  }
  for (const char* w : {"MAR", "NÃOS", "PORTA"}) EXPECT_FALSE(isUnstressedWord(cp1252(w))) << w;
}

TEST_F(TranscriptionTest, TokensGivePausesWordsAndLiaison) {
  rules("(R)%=r2|\n(S)%=s2|\n(A)=a|\n(M)=m|\n(L)=l|\n(T)=t|\n(O)=o|\n(E)=e|\n(U)=u|\n");
  // The next word decides the final sound. "mar" ends in "r" before the vowel of "alto" but in
  // "r2" at the end of the list; "as" ends in "z" before "ela", while "mas" keeps "s2" before
  // "tu". An empty token gives the pause "__" and a comma gives "_,".
  EXPECT_EQ(transcribeTokens({"555|", "565|mar", "444|alto", "555|as", "555|ela", "555|mas", "555|tu",
                              "565|,", "555|mar"}),
            (Lines{";555|",    "__",  "",     ";565|mar", "m",  ">a",       "r",    "",         ";444|alto",
                   ">a",       "l",   "t",    "o",        "",   ";555|as",  "a",    "z",        "",
                   ";555|ela", ">e",  "l",    "a",        "",   ";555|mas", "m",    ">a",       "s2",
                   "",         ";555|tu", "t", "u",       "",   ";565|,",   "_,",   ";555|mar", "m",
                   ">a",       "r2",  "",     "__"}));
}

}  // namespace
}  // namespace korali::tts
