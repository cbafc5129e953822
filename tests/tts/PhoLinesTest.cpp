/*
 * Checks the timing stage: buildPhoLines takes a header such as ";579|aba" and its phonemes, and
 * returns them with durations, pitch points and fillers. The three digits pick entries of the
 * pitch table, > marks the stressed phoneme and the byte A8 a syllable. Results depend on the
 * loaded diphone list and prosody table, so tests that build lines choose withPitch or
 * withoutPitch first.
 */
#include "tts/PhoLines.h"

#include <gtest/gtest.h>

#include "platform/system/Text.h"
#include "tests/tts/TtsTesting.h"
#include "tts/Prosody.h"

namespace korali::tts {
namespace {

using platform::cp1252;
using Lines = std::vector<std::string>;

void ignore(const std::string&) {}

class PhoLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "b b" counts as the pair b-b despite its space: the stress test expects no filler between
    // two b.
    ASSERT_TRUE(loadDiphoneList(dir_.write("portug.dfn", "; diphones\n! other\n_-_\n_-a\nA-B\nb b\na-a\nr2~_\na-y\n\n")));
  }
  void TearDown() override { releaseDiphoneList(); }
  void prosody(const std::string& table) {
    ASSERT_TRUE(loadProsody(dir_.write("portug.pro", cp1252("[DURAÇÃO]\na=80\nb=60\nr2=50\n__=40\n_,=200\n"
                                                            "[CHAVES]\n[PROSÓDIA]\nTABHERTZ=" + table + "\n")),
                            ignore));
  }
  void withPitch() { prosody("0,0,0,0,0,100,110,120,130,140"); }
  // Zero entries give no pitch points, which leaves durations and fillers to be compared alone.
  void withoutPitch() { prosody("0,0,0,0,0,0,0,0,0,0"); }
  testing::TempFolder dir_{"tts"};
};

TEST_F(PhoLinesTest, StressLengthensUntilASyllableMarker) {
  withPitch();
  // Stress multiplies by 1.45 until the next A8: a 80 gives 116, the first b 60 gives 87, the
  // marked b stays 60. The literals are split because b and a are hex digits and would extend the
  // escape.
  EXPECT_EQ(buildPhoLines({";555|abb", ">a", "b", "\xA8" "b", ""}, 1.0, 1.0),
            (Lines{";abb", "a 116 80 230", "b 87", "b 60 50 230", ""}));
  EXPECT_EQ(buildPhoLines({";555|abb", ">\xA8" "a", "b", ""}, 0.8, 1.0),
            (Lines{";abb", "a 92 80 230", "b 69 50 230", ""}));
}

TEST_F(PhoLinesTest, LongWordsAreShortenedBeforeTheStress) {
  withoutPitch();
  // The header's letters count, not the phonemes: up to 8 keep 80, 9 to 12 give 90 percent, 13
  // gives 80 percent.
  const std::pair<std::string, const char*> cases[] = {
      {"abcdefgh", "a 80"}, {"abcdefghi", "a 72"}, {"abcdefghijkl", "a 72"}, {"abcdefghijklm", "a 64"}};
  for (const auto& [token, first] : cases) {
    EXPECT_EQ(buildPhoLines({";555|" + token, "a", ">a", "a", ""}, 1.0, 1.0),
              (Lines{";" + token, first, "a 116", "a 116", ""}))
        << token;
  }
}

TEST_F(PhoLinesTest, PausesAndMissingDurations) {
  withoutPitch();
  // q and the plain _ have no duration entry and get 100; the "_ 50" is the filler for the missing
  // pair _-q.
  EXPECT_EQ(buildPhoLines({";555|,", "_ 30", "_", "_,", "__", "q", ""}, 1.0, 1.0),
            (Lines{";,", "_ 30", "_ 100", "_ 200", "_ 40", "_ 50", "q 100", ""}));
  EXPECT_EQ(buildPhoLines({";555|,", "_ 30", "_"}, 0.8, 1.0), (Lines{";,", "_ 24", "_ 80"}));
}

TEST_F(PhoLinesTest, PitchPointsOnFirstStressedAndLastPhoneme) {
  withPitch();
  // Table entries act as percentages of a base of 230: digit 7 picks 120, giving 276. The first
  // and last phonemes take their point at 50, the stressed one at 80.
  EXPECT_EQ(buildPhoLines({";579|aba", "a", ">b", "a", ""}, 1.0, 1.0),
            (Lines{";aba", "a 80 50 230", "b 87 80 276", "_ 50", "a 116 50 322", ""}));
  EXPECT_EQ(buildPhoLines({";579|ab", "a", "b", ""}, 1.0, 2.0), (Lines{";ab", "a 80 50 460", "b 60", ""}));
  // The lowest pitches (TOM -11 and below) still give a point the synthesizer takes.
  for (const double factor : {0.0, -1.0}) {
    EXPECT_EQ(buildPhoLines({";579|ab", "a", "b", ""}, 1.0, factor), (Lines{";ab", "a 80 50 1", "b 60", ""})) << factor;
  }
  // A digit whose table entry is 0 gives no point.
  EXPECT_EQ(buildPhoLines({";055|a", "a", ""}, 1.0, 1.0), (Lines{";a", "a 80", ""}));
}

TEST_F(PhoLinesTest, MissingDiphonesGetAFiller) {
  withoutPitch();
  // The filler after a is y, because a-y is listed and a-_ is not; the other gaps get _.
  EXPECT_EQ(buildPhoLines({";555|arbac", "a", "r2", "b", "a", "c", ""}, 1.0, 1.0),
            (Lines{";arbac", "a 80", "y 50", "r2 50", "_ 50", "b 60", "_ 50", "a 80", "y 50", "c 100", ""}));
  EXPECT_TRUE(hasDiphone("a", "B"));
  EXPECT_FALSE(hasDiphone("b", "a"));
}

TEST_F(PhoLinesTest, TheGapObserverSeesEveryMissingPair) {
  withoutPitch();
  Lines gaps;
  setDiphoneGapObserver(
      [](std::string_view first, std::string_view second, void* context) {
        static_cast<Lines*>(context)->push_back(std::string(first) + "-" + std::string(second));
      },
      &gaps);
  buildPhoLines({";555|arbac", "a", "r2", "b", "a", "c", ""}, 1.0, 1.0);
  // The observer holds a pointer to the local gaps, so it must be removed before the test returns.
  setDiphoneGapObserver(nullptr, nullptr);
  EXPECT_EQ(gaps, (Lines{"a-r2", "r2-b", "b-a", "a-c"}));
}

TEST_F(PhoLinesTest, DiphoneListMustBeReadable) {
  EXPECT_FALSE(loadDiphoneList(dir_.file("missing.dfn")));
  // SetUp had loaded _-a, so a failed load also drops the earlier list.
  EXPECT_FALSE(hasDiphone("_", "a"));
  EXPECT_FALSE(loadDiphoneList(dir_.file("")));
}

}  // namespace
}  // namespace korali::tts
