/*
 * Checks how a prosody file is read and how text then gets its pitch patterns. The load helper
 * builds the file from three section bodies and hands it to loadProsody, whose tables stay in
 * force for the calls that follow. tokenizeForProsody puts a two-character class in brackets
 * before each token, and assignPatterns matches the classes against the specifications and returns
 * three digits, a bar and the token. Messages from the loader collect in one shared list, which
 * SetUp empties so that tests can compare it exactly.
 */
#include "tts/Prosody.h"

#include <gtest/gtest.h>

#include "platform/system/Text.h"
#include "tests/tts/TtsTesting.h"

namespace korali::tts {
namespace {

using platform::cp1252;
using Lines = std::vector<std::string>;

std::vector<std::string>& shown = testing::shownMessages();
constexpr auto record = testing::recordMessage;

class ProsodyTest : public ::testing::Test {
 protected:
  void SetUp() override { shown.clear(); }

  // A prosody file with the three sections; body lines are UTF-8.
  bool load(const std::string& durations, const std::string& keys, const std::string& pitchPatterns) {
    // The next section header follows each body directly, so a body that is not empty has to end
    // with its own line break.
    return loadProsody(dir_.write("portug.pro", cp1252("[DURAÇÃO]\n" + durations + "[CHAVES]\n" + keys +
                                                        "[PROSÓDIA]\n" + pitchPatterns)),
                       record);
  }
  Lines patternsOf(const std::string& text) { return assignPatterns(tokenizeForProsody(cp1252(text))); }

  testing::TempFolder dir_{"tts"};
};

TEST_F(ProsodyTest, TokensCarryClassesAndSentenceBoundaries) {
  ASSERT_TRUE(load("a=80\n", "nada=AD\n", ""));
  // A boundary token stands at the start and after each sentence mark. Words without a key entry
  // get the class XX, and a mark's class is built from the mark itself.
  EXPECT_EQ(tokenizeForProsody(cp1252("Sim? Não.")),
            (Lines{"[--]", "[XX]Sim", "[?\?]?", "[--]", cp1252("[XX]Não"), "[..].", "[--]"}));
  // Three dots become one token with a class of its own, and the trailing blanks add nothing after
  // the closing boundary. The hyphen below is a token too, and text without a sentence mark gets
  // no closing boundary.
  EXPECT_EQ(tokenizeForProsody("fim...  "), (Lines{"[--]", "[XX]fim", "[.-].", "[--]"}));
  EXPECT_EQ(tokenizeForProsody("guarda-chuva"), (Lines{"[--]", "[XX]guarda", "[--]-", "[XX]chuva"}));
}

TEST_F(ProsodyTest, KeyWordsAreFoundInAnyCase) {
  // Blanks around the name and the equals sign are dropped, and a class is cut to two characters,
  // so PRX becomes PR. The token keeps the spelling of the text, not that of the key.
  ASSERT_TRUE(load("", "sim = ad\nNÃO=AD\n  de=PRX\n", ""));
  EXPECT_EQ(tokenizeForProsody(cp1252("Sim não DE")),
            (Lines{"[--]", "[AD]Sim", cp1252("[AD]não"), "[PR]DE"}));
}

TEST_F(ProsodyTest, FirstMatchingSpecificationGivesThePattern) {
  // The fields are the classes of the previous, current and next token, and an empty field matches
  // anything. For azul both lines fit, since casa comes before it and a comma after it, and the
  // earlier line wins with 789. The comma then gets 123 because a word precedes it.
  ASSERT_TRUE(load("", "", "||,,=789\nXX||=123\n"));
  EXPECT_EQ(patternsOf("casa azul, mar"),
            (Lines{"555|", "555|casa", "789|azul", "123|,", "555|mar"}));
}

TEST_F(ProsodyTest, QuestionMarkTakesTheLastDigitOfThePreviousPattern) {
  // The literals are split so that two question marks and an equals sign cannot be read as a
  // trigraph. Sim stands before a question mark and gets 472; the mark's ?31 takes over the 2 and
  // becomes 231; the closing boundary's ?00 takes over the 1 and becomes 100.
  ASSERT_TRUE(load("", "", "||?" "?=472\n|?" "?|=?31\n?" "?||=?00\n"));
  EXPECT_EQ(patternsOf("Sim?"), (Lines{"555|", "472|Sim", "231|?", "100|"}));
  // Before any pattern the carried digit is 5.
  ASSERT_TRUE(load("", "", "|--|=?12\n"));
  EXPECT_EQ(patternsOf("a"), (Lines{"512|", "555|a"}));
}

TEST_F(ProsodyTest, WithoutSpecificationsEveryTokenGets555) {
  ASSERT_TRUE(load("", "", ""));
  EXPECT_EQ(patternsOf("um, dois."), (Lines{"555|", "555|um", "555|,", "555|dois", "555|.", "555|"}));
}

TEST_F(ProsodyTest, ReadsDurationsFrequenciesAndTable) {
  // Covers blanks around the equals sign, indented comments, blank lines and keys in lower case.
  // The phoneme name long is cut to two characters, hence lo below.
  ASSERT_TRUE(load("a = 80\n; comment\n* comment\n\n \t\n  ; indented\nlong=60\n", " \n", "hertz=200\n\t* x\nTABHERTZ=0,20,30,40,50,60,70,80,90, 300\n"));
  ASSERT_EQ(durationEntries().size(), 2u);
  EXPECT_EQ(durationEntries()[0].phoneme, "a");
  EXPECT_EQ(durationEntries()[0].milliseconds, 80);
  EXPECT_EQ(durationEntries()[1].phoneme, "lo");
  EXPECT_EQ(baseFrequency(), 200);
  EXPECT_EQ(frequencyTable()[9], 300);
  EXPECT_TRUE(shown.empty());
  // A new file without TABHERTZ keeps the table; the base frequency starts again at 230.
  ASSERT_TRUE(load("", "", ""));
  EXPECT_EQ(frequencyTable()[9], 300);
  EXPECT_EQ(baseFrequency(), 230);
}

TEST_F(ProsodyTest, EachBrokenFileShowsOneMessageAndFails) {
  // Each entry breaks one thing, either a missing section or a line without an equals sign, and
  // must give exactly one message. Lines of the pitch section are quoted in capitals, while those
  // of the other two sections keep their spelling.
  const std::pair<const char*, const char*> cases[] = {
      {"[CHAVES]\n[PROSÓDIA]\n", "Duração dos difones errada ou ausente"},
      {"[DURAÇÃO]\na 80\n[CHAVES]\n[PROSÓDIA]\n", "Configuração da prosódia: fonema errado: a 80"},
      {"[DURAÇÃO]\n[PROSÓDIA]\n", "Prosódia: palavras chaves ausentes"},
      {"[DURAÇÃO]\n[CHAVES]\nsim AD\n[PROSÓDIA]\n", "Configuração da prosódia: chave errada: sim AD"},
      {"[DURAÇÃO]\n[CHAVES]\n", "Prosódia: especificações ausentes"},
      {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\nxx|yy\n", "Configuração da prosódia: chave errada: XX|YY"},
  };
  for (const auto& [file, message] : cases) {
    shown.clear();
    EXPECT_FALSE(loadProsody(dir_.write("bad.pro", cp1252(file)), record)) << message;
    EXPECT_EQ(shown, Lines{cp1252(message)});
  }
  // The last case has left its message in the list, which would spoil the comparison below.
  shown.clear();
  EXPECT_FALSE(loadProsody(dir_.file("missing.pro"), record));
  EXPECT_EQ(shown, Lines{cp1252("Configuração da prosódia não foi achada")});
}

TEST_F(ProsodyTest, BadValuesAreShownAndTheLoadGoesOn) {
  // A refused duration still makes an entry, with 100 ms, and a refused HERTZ leaves 230. A table
  // needs ten values and a pattern three characters, of which the first may be a question mark.
  ASSERT_TRUE(load("a=oitenta\n", "", "HERTZ=alto\nTABHERTZ=1,2,3\n||=12\n||=5x5\n||=?34\n"));
  EXPECT_EQ(durationEntries().at(0).milliseconds, 100);
  EXPECT_EQ(baseFrequency(), 230);
  EXPECT_EQ(shown, (Lines{cp1252("Configuração da prosódia: fonema errado: a=oitenta"),
                          cp1252("Configuração da prosódia: chave errada: HERTZ=ALTO"),
                          cp1252("Configuração da prosódia: chave errada: TABHERTZ=1,2,3"),
                          cp1252("Configuração da prosódia: chave errada: ||=12"),
                          cp1252("Configuração da prosódia: chave errada: ||=5X5")}));
  // Only ||=?34 survived, and it matches every token: the first gets 534 from the starting 5, the
  // next takes over the 4 and gets 434.
  EXPECT_EQ(patternsOf("a"), (Lines{"534|", "434|a"}));
}

TEST_F(ProsodyTest, KeyWordsOfShortClassesKeepTheWholeWord) {
  for (const std::string wordClass : {"", "K", "KW"}) {
    for (const std::string word : {"o", "rede"}) {
      SCOPED_TRACE("class '" + wordClass + "', word " + word);
      ASSERT_TRUE(load("", word + "=" + wordClass + "\n", "|" + wordClass + "|=123\n"));
      const auto tokens = tokenizeForProsody(word + " casa");
      ASSERT_EQ(tokens.size(), 3u);
      // The tag takes four characters even when the class has none or one, so the word starts at
      // index 4 in all cases.
      EXPECT_EQ(tokens[1].substr(4), word);
      // An empty class field matches every token, so all of them get 123 then.
      EXPECT_EQ(assignPatterns(tokens),
                (Lines{wordClass.empty() ? "123|" : "555|", "123|" + word, wordClass.empty() ? "123|casa" : "555|casa"}));
    }
  }
}

TEST_F(ProsodyTest, ValuesOutsideSaneBoundsAreRefused) {
  // The order of the lines matters, because a base frequency and a table are checked against each
  // other as they stand at that moment. Durations of 0 and 5000 are accepted, while refused ones
  // fall back to 100. Zeros in the table are exempt from the lower bound, since they mean no pitch
  // point.
  ASSERT_TRUE(load("a=-100\nb=2147483647\nc=5000\nd=0\n", "",
                   "HERTZ=2147483647\nHERTZ=39\nHERTZ=601\nHERTZ=40\n"
                   "TABHERTZ=0,0,0,0,0,0,0,0,0,99\nTABHERTZ=0,100,0,0,0,0,0,0,0,1500\nHERTZ=41\n"));
  EXPECT_EQ(durationEntries().at(0).milliseconds, 100);
  EXPECT_EQ(durationEntries().at(1).milliseconds, 100);
  EXPECT_EQ(durationEntries().at(2).milliseconds, 5000);
  EXPECT_EQ(durationEntries().at(3).milliseconds, 0);
  // 99 % of 40 Hz is too low, 1500 % is 600 Hz; 41 Hz would then take it to 615 Hz.
  EXPECT_EQ(baseFrequency(), 40);
  EXPECT_EQ(frequencyTable()[9], 1500);
  EXPECT_EQ(shown, (Lines{cp1252("Configuração da prosódia: fonema errado: a=-100"),
                          cp1252("Configuração da prosódia: fonema errado: b=2147483647"),
                          cp1252("Configuração da prosódia: chave errada: HERTZ=2147483647"),
                          cp1252("Configuração da prosódia: chave errada: HERTZ=39"),
                          cp1252("Configuração da prosódia: chave errada: HERTZ=601"),
                          cp1252("Configuração da prosódia: chave errada: TABHERTZ=0,0,0,0,0,0,0,0,0,99"),
                          cp1252("Configuração da prosódia: chave errada: HERTZ=41")}));
}

// A word of letters only for every number.
std::string letters(int i) {
  std::string w = "w";
  // Writes the number in base 26 with the lowest digit first: 0 gives w, 27 gives wbb and 999
  // gives wlmb. The last letter added is never an a, so different numbers cannot give the same
  // word.
  for (; i > 0; i /= 26) w += static_cast<char>('a' + i % 26);
  return w;
}

TEST_F(ProsodyTest, EntriesPastTheCapacitiesAreIgnored) {
  std::string durations, keys, pitchPatterns;
  for (int i = 0; i < 101; ++i) durations += "p" + std::to_string(i % 10) + "=" + std::to_string(i) + "\n";
  // Entry 999 is the thousandth and still gets its class K9; entry 1000 is one too many and is
  // tagged XX like an unknown word.
  for (int i = 0; i < 1001; ++i) keys += letters(i) + "=K" + std::to_string(i % 10) + "\n";
  // No token has the class ZZ, so these lines only use up room. The line after them matches
  // everything, and the 555 expected below shows that it was dropped.
  for (int i = 0; i < 300; ++i) pitchPatterns += "ZZ||=111\n";
  pitchPatterns += "||=222\n";
  ASSERT_TRUE(load(durations, keys, pitchPatterns));
  EXPECT_EQ(durationEntries().size(), kMaxDurations);
  EXPECT_EQ(tokenizeForProsody(letters(999) + " " + letters(1000)),
            (Lines{"[--]", "[K9]" + letters(999), "[XX]" + letters(1000)}));
  EXPECT_EQ(patternsOf("a"), (Lines{"555|", "555|a"}));
}

}  // namespace
}  // namespace korali::tts
