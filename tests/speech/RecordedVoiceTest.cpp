// Number words, clip names and the joining of word clips into one sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>

#include "platform/system/Text.h"
#include "speech/RecordedVoice.h"
#include "tests/speech/StartedVoice.h"

namespace korali {
namespace {

using testing::queuedSamples;
using Units = std::vector<std::string>;

// The last group under a thousand is joined with "e" when something larger precedes it, so 1002003
// gives "um milhão dois mil e tres". When nothing follows the thousands or millions, the joining
// blank stays at the end: "mil ", "cem mil ", "dois milhões ". The table ends at 2147483647, the
// largest value a std::int32_t holds.
TEST(NumberToWords, SaysNumbersInPortuguese) {
  const struct {
    std::int32_t n;
    const char* words;  // UTF-8
  } cases[] = {
      {0, "zero"},
      {7, "sete"},
      {16, "dezesseis"},
      {17, "dezessete"},
      {21, "vinte e um"},
      {100, "cem"},
      {101, "cento e um"},
      {110, "cento e dez"},
      {200, "duzentos"},
      {1000, "mil "},
      {1001, "mil e um"},
      {1500, "mil e quinhentos"},
      {2345, "dois mil e trezentos e quarenta e cinco"},
      {100000, "cem mil "},
      {1000001, "um milhão e um"},
      {1002003, "um milhão dois mil e tres"},
      {2000000, "dois milhões "},
      {2147483647,
       "dois bilhões cento e quarenta e sete milhões quatrocentos e oitenta e tres mil e "
       "seiscentos e quarenta e sete"},
  };
  // The table is UTF-8 and numberToWords answers in code page 1252, so the expected words are
  // converted first; "milhão" would otherwise differ in its bytes.
  for (const auto& c : cases) EXPECT_EQ(numberToWords(c.n), platform::cp1252(c.words)) << c.n;
}

class NumberClips : public testing::StartedVoice {
 protected:
  void SetUp() override { startVoice("", {}); }
};

// A clip name is an underscore and at most seven letters without accents: "quatrocentos" is
// _quatroc, "milhão" is _milhao. Cut that way, 16 and 17 would both be _dezesse, so 17 has the
// spelling _dezeset. The feminine flag changes "um" to _uma and "dois" to _duas and leaves words
// such as "mil" and "vinte" alone.
TEST_F(NumberClips, WordsAreSaidWithTheirClipNames) {
  const struct {
    std::int32_t n;
    bool feminine;
    Units clips;
  } cases[] = {
      {16, false, {"_dezesse"}},
      {17, false, {"_dezeset"}},
      {1001, false, {"_mil", "_e", "_um"}},
      {1001, true, {"_mil", "_e", "_uma"}},
      {22, true, {"_vinte", "_e", "_duas"}},
      {1000000, false, {"_um", "_milhao"}},
      {3000000, false, {"_tres", "_milhoes"}},
      {2000000000, false, {"_dois", "_bilhoes"}},
      {444, false, {"_quatroc", "_e", "_quarent", "_e", "_quatro"}},
  };
  for (const auto& c : cases) {
    restartRecording();
    speakNumberWords(numberToWords(c.n), c.feminine);
    EXPECT_EQ(heard(), c.clips) << c.n << (c.feminine ? " feminine" : "");
  }
}

TEST_F(NumberClips, WordsAreJoinedIntoOneSound) {
  speakNumberWords(numberToWords(21), false);
  std::vector<std::uint8_t> expected;
  // The clips follow one another directly: no pause is expected between the words of one number.
  for (const char* clip : {"_vinte", "_e", "_um"}) {
    const auto samples = voice.clipSamples(clip);
    expected.insert(expected.end(), samples.begin(), samples.end());
  }
  expected.back() = 128;  // the player ends every short piece on silence
  EXPECT_EQ(queuedSamples(), expected);
}

// "nada" has no clip here; the words around it must still be heard, in their order.
TEST_F(NumberClips, MissingWordClipIsSkipped) {
  speakNumberWords("vinte nada e um", false);
  EXPECT_EQ(heard(), (Units{"_vinte", "_e", "_um"}));
}

// The limit holds for each word clip, not for the joined sound: "_um" in front takes nothing from
// the 30,000 samples left of the 40,000.
TEST_F(NumberClips, OversizedWordClipIsCutToTheImage) {
  voice.addClip("_enorme", 40000);
  speakNumberWords("um enorme", false);
  EXPECT_EQ(heard(), (Units{"_um", "_enorme"}));
  const auto samples = queuedSamples();
  const std::uint8_t value = voice.clipSamples("_enorme").front();
  // 30,000 samples, of which the player turns the very last into silence.
  EXPECT_EQ(std::count(samples.begin(), samples.end(), value), 29999);
}

// A character's clip is named by its decimal code, so '7' is _55. A code without a clip, such as
// 'Z' here, falls back to _unknown, but tab and carriage return stay silent and do not even use
// the fallback.
TEST_F(NumberClips, CharactersUseTheirCodeOrTheFallback) {
  const struct {
    unsigned char c;
    Units clips;
  } cases[] = {
      {'7', {"_55"}}, {12, {"_12"}}, {0, {"_unknown"}}, {'\t', {}}, {'\r', {}}, {'Z', {"_unknown"}},
  };
  for (const auto& c : cases) {
    restartRecording();
    speakCharacter(c.c);
    EXPECT_EQ(heard(), c.clips) << int(c.c);
  }
}

// Clips are kept in memory once read: one rewritten or removed meanwhile must not be heard as
// it was, neither as a character's clip nor as a number word.
TEST_F(NumberClips, ClipsChangedWhileRunningAreHeardAsTheyAreNow) {
  // Both clips have to be heard once before they are rewritten, or there would be no earlier copy
  // in memory to go stale.
  speakCharacter('7');
  speakNumberWords("um", false);
  voice.addClip("_55", 300);
  voice.addClip("_um", 400);
  for (const auto& [say, clip] : {std::pair<std::function<void()>, const char*>{[] { speakCharacter('7'); }, "_55"},
                                  {[] { speakNumberWords("um", false); }, "_um"}}) {
    restartRecording();
    say();
    std::vector<std::uint8_t> expected = voice.clipSamples(clip);
    expected.back() = 128;  // the player ends every short piece on silence
    EXPECT_EQ(queuedSamples(), expected) << clip;
  }
  // With its file gone the character must take the fallback, although its samples were read a
  // moment ago.
  std::filesystem::remove(voice.hostFile("c/letras/_55.wav"));
  restartRecording();
  speakCharacter('7');
  EXPECT_EQ(heard(), Units{"_unknown"});
}

// The tab that speakCharacter passes over in silence is said as _FON9 when a text is spelled.
TEST_F(NumberClips, SpellingSaysTabsWithTheirOwnClip) {
  spellText("7\t*");
  EXPECT_EQ(heard(), (Units{"_55", "_FON9", "_42"}));
}

}  // namespace
}  // namespace korali
