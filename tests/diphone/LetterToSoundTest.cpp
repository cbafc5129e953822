#include "diphone/LetterToSound.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/system/Text.h"
#include "tests/support/TempFolder.h"

namespace korali {
namespace {

using platform::cp1252;
using std::string_literals::operator""s;

// Every letter says itself in lower case, so that stress marks and defaults show.
std::string letterRules() {
  std::string rules = "; each letter says itself\r\n";
  for (char c = 'A'; c <= 'Z'; ++c) rules += "("s + c + ")=" + static_cast<char>(c - 'A' + 'a') + "|\r\n";
  return rules;
}

class LetterToSound : public ::testing::Test {
 protected:
  // Loads extra rules (tried first) followed by the letter rules, and the exceptions.
  void load(const std::string& extraRules, const std::string& exceptions = "") {
    folder.write("regras.rgr", extraRules + letterRules());
    folder.write("portug.exc", exceptions);
    ASSERT_TRUE(loadRuleFile(folder.file("regras.rgr")));
    ASSERT_TRUE(loadExceptionFile(folder.file("portug.exc")));
  }
  void TearDown() override { freeRules(); }

  testing::TempFolder folder{"diphone"};
};

struct Case {
  const char* text;  // UTF-8
  std::string phonemes;
};

TEST_F(LetterToSound, StressPreparationAndSpelling) {
  load("");
  const std::vector<Case> cases = {
      {"pai", "[p/A/i]"},        // a final i after a vowel sends the stress to that vowel
      {"aqui", "[a/q/U/i]"},     // the u before the final i counts as a vowel
      {"sol", "[s/O/l]"},        // one vowel and a final l
      {"mar", "[m/a/r]"},        // one vowel, no final l: not marked
      {"ai", "[A/i]"},           // decided at the first character: marked there all the same
      {"vida", "[v/I/d/a]"},     // decided at the first character: the next one is marked
      {"uma", "[U/m/a]"},        // the scan ends before the vowel before the u: the u is marked
      {"dia", "[d/I/a]"},
      {"parque", "[p/A/r/q/u/e]"},      // the u of que is no vowel
      {"consegue", "[c/o/n/s/E/g/u/e]"},
      {"caderno", "[c/a/d/E/r/n/o]"},
      // an i or u after the vowel: stress stays on it before nh, rr or a consonant pair
      {"saindo", "[s/a/I/n/d/o]"},
      {"rainha", "[r/a/I/n/h/a]"},
      {"mailha", "[m/A/i/l/h/a]"},
      {"ruina", "[r/U/i/n/a]"},
      {"apito", "[a/p/I/t/o]"},
      {"aguia", "[a/g/u/I/a]"},
      {"Wagner", "[u/a/g/n/E/r]"},
      {"W", "[ /_w]"},           // a lone W has no vowel and is spelled
      {"d'água", "[d/a/ /_'/g/u/a]"},  // the apostrophe after d goes, the acute stays
      {"a'b", "[a/ /_'/b]"},     // an apostrophe after a vowel is an acute: no stress
      {"céla", "[c/e/ /_'/l/a]"},
      {"cëla", "[c/E/ /_\"/l/a]"},  // a diaeresis alone does not prevent marking
      {"caça", "[c/A/s/s/a]"},
      {"Ç", "[ /_s][ /_s]"},
      {"ñ", "[ /_n][ /_h]"},
      {"€", "[ /_€]"},           // no bucket: the default segment
      {"bcd", "[ /_b][ /_c][ /_d]"},
      {"pai mar", "[p/A/i][m/a/r]"},
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(textToPhonemes(cp1252(c.text)), cp1252(c.phonemes)) << c.text;
}

TEST_F(LetterToSound, UnmappedCharacterIsSpelledAsCodeZero) {
  load("");
  EXPECT_EQ(textToPhonemes("a\x81" "b"), "[a][ /_\0]"s + "[ /_b]");
  EXPECT_EQ(textToPhonemes("\t"), "[ /_\0]"s);
}

TEST_F(LetterToSound, CharactersFromCode128Up) {
  load("");
  const std::vector<Case> cases = {
      {"À", "[a/ /_`]"},       {"Å", "[A/a]"},          {"Æ", "[A/e]"},       {"Ê", "[e/ /_^]"},
      {"Ï", "[i/ /_\"]"},      {"Õ", "[o/ /_~]"},       {"Ö", "[o/ /_`]"},    {"Ø", "[O/e]"},
      {"Ü", "[u]"},            {"Ý", "[ /_y]"},         {"ÿ", "[ /_y]"},      {"Þ", "[ /_t][ /_h]"},
      {"ß", "[ /_s][ /_s]"},   {"a\u00A0b", "[a][ /_b]"}, {"×", "[ /_×]"},      {"¿", "[ /_¿]"},
  };
  for (const Case& c : cases) EXPECT_EQ(textToPhonemes(cp1252(c.text)), cp1252(c.phonemes)) << c.text;
  for (const char* unmapped : {"\x8A", "\xB6", "\xD0", "\xF0", "\x98"})
    EXPECT_EQ(textToPhonemes(unmapped), "[ /_\0]"s) << static_cast<int>(static_cast<unsigned char>(unmapped[0]));
}

TEST_F(LetterToSound, ContextSymbols) {
  struct RuleCase {
    const char* rule;
    const char* word;
    const char* phonemes;
  };
  // The focus T says K when its contexts match, else t.
  const std::vector<RuleCase> cases = {
      {"#(T)=K|", "ata", "[A/K/a]"},
      {"#(T)=K|", "arta", "[A/r/t/a]"},
      {"R#(T)=K|", "raat", "[r/A/a/K]"},  // "#" moves over every vowel
      {"%(T)=K|", "ta", "[K/a]"},
      {"%(T)=K|", "ata", "[A/t/a]"},
      {"(T)%=K|", "at", "[a/K]"},
      {"](T)=K|", "ota", "[O/K/a]"},
      {"](T)=K|", "eta", "[E/t/a]"},
      {"](T)=K|", "a'ta", "[a/ /_'/K/a]"},  // a mark after a or o
      {"_(T)=K|", "ta", "[K/a]"},
      {"_(T)=K|", "eta", "[E/K/a]"},
      {"_(T)=K|", "rta", "[r/t/a]"},
      {"|(T)=K|", "anta", "[A/n/K/a]"},
      {"|(T)=K|", "alta", "[A/l/t/a]"},
      {"(T)&=K|", "atla", "[A/K/l/a]"},
      {"(T)&=K|", "atpa", "[A/t/p/a]"},
      {"(T)*=K|", "atpa", "[A/K/p/a]"},
      {"(T)*=K|", "atra", "[A/t/r/a]"},
      {"(T)+A=K|", "tea", "[K/E/a]"},
      {"(T)+A=K|", "te'a", "[K/e/ /_'/a]"},  // a mark after the e is skipped
      {"(T)+A=K|", "toa", "[t/O/a]"},
      {"(T)[=K|", "at", "[a/K]"},
      {"(T)[=K|", "atpa", "[A/K/p/a]"},
      {"(T)[=K|", "atha", "[A/t/h/a]"},
      {"(T)\\A=K|", "tsa", "[K/s/a]"},
      {"(T)\\A=K|", "ta", "[K/a]"},
      {"(T)\\A=K|", "tra", "[t/r/a]"},
      {"(TT)=K|", "atta", "[A/K/a]"},       // the whole focus is consumed
      {"(T)=|", "ata", "[A//a]"},           // an empty segment still consumes its focus
      {"(T)A=K|\r\n(T)=X|", "tato", "[K/A/X/o]"},  // the first rule that matches is taken
  };
  for (const RuleCase& c : cases) {
    load(std::string(c.rule) + "\r\n");
    EXPECT_EQ(textToPhonemes(c.word), c.phonemes) << c.rule << " on " << c.word;
  }
}

TEST_F(LetterToSound, StressCarriesIntoTheRuleSegment) {
  load("(A)=ah|\r\n(O)=xw|\r\n");
  EXPECT_EQ(textToPhonemes("pai"), "[p/Ah/i]");
  EXPECT_EQ(textToPhonemes("sol"), "[s/xw/l]");  // no vowel in the segment: nothing to mark
}

TEST_F(LetterToSound, RuleLinesAreCutIntoFields) {
  load(";(A)=comment|\r\n"
       "(A)=abcdefghijklmnop|\r\n"  // phonemes keep 11 characters
       "(E)=ee\r\n"                 // no bar: the phonemes run to the line end
       "(IIIIIII)=K|\r\n"           // the focus keeps 5 characters
       "XXXXXE(B)=K|\r\n"           // so does the left context
       "\r\n"
       "()=empty focus|\r\n"        // dropped: it would never advance the scan
       "(b)=no bucket|\r\n"
       "(\r\n");
  EXPECT_EQ(textToPhonemes("a"), "[abcdefghijk]");
  EXPECT_EQ(textToPhonemes("e"), "[ee]");
  EXPECT_EQ(textToPhonemes("iiiiii"), "[K/i]");
  EXPECT_EQ(textToPhonemes("axxxxxb"), "[abcdefghijk/x/x/x/x/x/K]");
}

TEST_F(LetterToSound, RulesOfOneLetterInSeveralRunsStayTogether) {
  load("(A)%=1|\r\n(B)=2|\r\n(A)=3|\r\n");
  EXPECT_EQ(textToPhonemes("ab"), "[3/2]");
  EXPECT_EQ(textToPhonemes("ba"), "[2/1]");
}

TEST_F(LetterToSound, Exceptions) {
  load("", "xis=zz\r\n"
           "carro=kaho\r\n"
           "abc\r\n"              // no "=": the word is "abc|", which no word equals
           "ele=e'le|ignored\r\n"
           "\r\n"
           "bom=bo~\r\n");
  const std::vector<Case> cases = {
      {"carro", "[k/A/h/o]"},
      {"carros", "[k/A/h/o/s]"},   // found as carro plus s
      {"carrom", "[k/a/h/O/m]"},
      {"carroms", "[k/A/h/o/m/s]"},  // tried without both letters
      {"carrox", "[c/a/r/r/O/x]"},  // not an exception
      {"xis", "[ /_z][ /_z]"},     // respelled without a vowel: spelled
      {"abc", "[a/b/c]"},
      {"ele", "[E/ /_'/l/e]"},      // the replacement ends at its own bar
      {"boms", "[b/o/ /_~/s]"},
  };
  for (const Case& c : cases) EXPECT_EQ(textToPhonemes(c.text), c.phonemes) << c.text;
}

TEST_F(LetterToSound, OverlongWordsAndExceptionLines) {
  const std::string longWord(300, 'a');
  const std::string longLine = std::string(253, 'b') + "=x";    // 255 characters: too long
  const std::string fitting = std::string(250, 'c') + "=y";     // 252 characters: kept
  load("(A)=|\r\n", longLine + "\r\n" + fitting + "\r\n");
  // A word is cut after 257 characters; the rest is the next word.
  const std::string first = "[" + std::string(256, '/') + "]";
  const std::string second = "[" + std::string(42, '/') + "]";
  EXPECT_EQ(textToPhonemes(longWord), first + second);
  EXPECT_EQ(textToPhonemes(std::string(250, 'c')), "[ /_y]");
  EXPECT_EQ(textToPhonemes(std::string(253, 'b')).substr(0, 5), "[ /_b");
}

TEST_F(LetterToSound, MissingFilesAndGarbage) {
  EXPECT_FALSE(loadRuleFile(folder.file("absent.rgr")));
  EXPECT_FALSE(loadExceptionFile(folder.file("absent.exc")));
  std::mt19937 random(7);
  std::string garbage;
  for (int i = 0; i < 20000; ++i) garbage += static_cast<char>(random() % 256);
  folder.write("garbage.rgr", garbage);
  folder.write("garbage.exc", garbage);
  ASSERT_TRUE(loadRuleFile(folder.file("garbage.rgr")));
  ASSERT_TRUE(loadExceptionFile(folder.file("garbage.exc")));
  std::string text;
  for (int i = 0; i < 999; ++i) text += static_cast<char>(random() % 256);
  const std::string phonemes = textToPhonemes(text);
  EXPECT_FALSE(phonemes.empty());
  EXPECT_EQ(phonemes.front(), '[');
  EXPECT_EQ(phonemes.back(), ']');
}

}  // namespace
}  // namespace korali
