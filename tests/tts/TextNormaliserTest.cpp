/*
 * Pins down the exact text that the normaliser and its word tables produce, spaces included. The
 * fixture loads a small abbreviation file before each of its tests and releases it afterwards,
 * because lookups go through a table shared by the process. The plain tests call the number,
 * ordinal and symbol functions directly, and the last one loads its own files to reach the limits
 * of the table.
 */
#include "tts/TextNormaliser.h"

#include <gtest/gtest.h>

#include "platform/system/Text.h"
#include "tests/tts/TtsTesting.h"

namespace korali::tts {
namespace {

using platform::cp1252;

struct Case {
  const char* input;   // UTF-8
  const char* output;  // UTF-8
};

class TextNormaliserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file mixes a comment, an entry with spaces around its parts and a line without "=".
    // "SRA. Lima" below relies on the second, and on case being ignored.
    ASSERT_TRUE(loadAbbreviations(dir_.write("portug.abr", "; test\nDr=doutor\n  sra = senhora \nnada\n")));
  }
  void TearDown() override { releaseAbbreviations(); }
  testing::TempFolder dir_{"tts"};
};

TEST_F(TextNormaliserTest, RewritesNumbersSymbolsAndAbbreviations) {
  // Similar inputs take different paths: "1.000" is a grouped thousand, but the four digits after
  // the point in "1.0000" are read one by one. "Dr." is replaced before another word and left
  // alone at the end of the text. Double and trailing spaces are part of the expected result.
  const Case cases[] = {
      {"-5", "menos  cinco "},
      {"1.000", " mil  "},
      {"1.000 casas", " mil   casas"},
      {"1.0000", " um ponto zero zero zero zero "},
      {"3,14", " três vírgula quatorze "},
      {"007", " zero zero sete "},
      {"12-34", "  um dois traço três quatro "},
      {"1º", " primeiro "},
      {"1o.", " primeiro "},
      {"2as.", " segundas "},
      {"2001º", " dois mil e um "},
      {"CPF", "  sê pê éfe"},
      {"Dr. Silva", "doutor Silva"},
      {"SRA. Lima", "senhora Lima"},
      {"vi o Dr.", "vi o Dr."},
      {"?", "interrogação"},
      {"ftp.com", " éfe tê pê ponto com"},
      {"sim - não", "sim , não"},
      {"a - b", "a ,  bê"},
      {"fim...", "fim... "},
      {"guarda-chuva", "guarda-chuva"},
      {"sim\tnão\r\n", "simnão"},
      {"R$ 5", " érre cifrão   cinco "},
      {"x@y", " xis arrôba  ípsilon"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normaliseText(cp1252(c.input)), cp1252(c.output)) << c.input;
  }
}

TEST_F(TextNormaliserTest, SixteenDigitsReadAsFifteenAndOne) {
  // The first 15 digits form one number and the sixteenth, 6, is read as a number of its own,
  // hence the separate "seis".
  EXPECT_EQ(normaliseText("1234567890123456"), " " + cardinalWords(123456789012345) + "  seis ");
}

TEST(CardinalWords, ReadsEveryScale) {
  // A number that ends at a scale word keeps a space after it, as in "mil " and "dois milhões ",
  // while 100 gives "cem" without one. The last value is the largest with 15 digits.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "zero"},
      {16, "dezesseis"},
      {17, "dezessete"},
      {19, "dezenove"},
      {21, "vinte e um"},
      {100, "cem"},
      {101, "cento e um"},
      {110, "cento e dez"},
      {999, "novecentos e noventa e nove"},
      {1000, "mil "},
      {1001, "mil e um"},
      {1234, "mil e duzentos e trinta e quatro"},
      {1500, "mil e quinhentos"},
      {2000, "dois mil "},
      {2345, "dois mil e trezentos e quarenta e cinco"},
      {1'000'001, "um milhão e um"},
      {2'000'000, "dois milhões "},
      {1'000'000'000, "um bilhão "},
      {999'999'999'999'999, "novecentos e noventa e nove trilhões novecentos e noventa e nove bilhões "
                            "novecentos e noventa e nove milhões novecentos e noventa e nove mil e "
                            "novecentos e noventa e nove"},
  };
  for (const auto& [value, words] : cases) EXPECT_EQ(cardinalWords(value), cp1252(words)) << value;
}

TEST(OrdinalWords, MasculineAndFeminine) {
  // 1999 still has an ordinal, but 2000 comes back as the cardinal text, with its trailing space.
  // Zero is also given as a plain number.
  const std::tuple<Gender, std::uint64_t, const char*> cases[] = {
      {Gender::masculine, 1999, "milésimo nongentésimo nonagésimo nono"},
      {Gender::masculine, 1000, "milésimo"},
      {Gender::masculine, 100, "centésimo"},
      {Gender::masculine, 0, "zero"},
      {Gender::masculine, 2000, "dois mil "},
      {Gender::feminine, 1, "primeira"},
      {Gender::feminine, 20, "vigésima"},
      {Gender::feminine, 21, "vigésima primeira"},
  };
  for (const auto& [gender, value, words] : cases) EXPECT_EQ(ordinalWords(gender, value), cp1252(words)) << value;
}

TEST(SymbolName, CoversTheThreeRanges) {
  EXPECT_EQ(symbolName('C'), cp1252(" sê"));
  EXPECT_EQ(symbolName('~'), "til");
  // From here the arguments are code page 1252 bytes, written as escapes because the source text
  // is UTF-8. The last two show that a character without a name gives an empty string.
  EXPECT_EQ(symbolName('\xBF'), cp1252("interrogação reversa"));
  EXPECT_EQ(symbolName('\xE3'), cp1252("A com til"));
  EXPECT_EQ(symbolName('\xF7'), "vezes");
  EXPECT_EQ(symbolName('\xFD'), "");
  EXPECT_EQ(symbolName('\x7F'), "");
}

TEST(Abbreviations, FailsWithoutAReadableFileAndKeepsTheFirst2000) {
  testing::TempFolder dir{"tts"};
  EXPECT_FALSE(loadAbbreviations(dir.file("missing.abr")));
  EXPECT_FALSE(loadAbbreviations(dir.file("")));  // a folder
  std::string many;
  // The loop includes 2000, so it writes 2001 entries: k1999 is the 2000th and is kept, and k2000
  // is one too many.
  for (int i = 0; i <= 2000; ++i) many += "k" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
  ASSERT_TRUE(loadAbbreviations(dir.write("many.abr", many)));
  EXPECT_EQ(findAbbreviation("k1999"), "v1999");
  EXPECT_EQ(findAbbreviation("k2000"), "");
  releaseAbbreviations();
}

}  // namespace
}  // namespace korali::tts
