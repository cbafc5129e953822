// What the signal finder says for a run of strength readings, its beep, and how often it may
// ask for a scan.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/SignalFollower.h"

namespace korali {
namespace {

using Reading = std::optional<unsigned>;

// Each reading's words: "N%" for a percentage said, "perdido" for the loss, "" for silence.
std::vector<std::string> said(const std::vector<Reading>& readings, SignalFollower& follower) {
  std::vector<std::string> words;
  for (const Reading& reading : readings) {
    const SignalStep step = follower.reading(reading);
    words.push_back(step.lost ? "perdido" : step.say ? std::to_string(*step.say) + "%" : "");
  }
  return words;
}

struct Walk {
  const char* name;
  std::vector<Reading> readings;
  std::vector<std::string> words;
  Reading best;
};

class SignalWalks : public ::testing::TestWithParam<Walk> {};

TEST_P(SignalWalks, SaysWhatChangedAndRemembersTheBest) {
  SignalFollower follower;
  EXPECT_EQ(said(GetParam().readings, follower), GetParam().words);
  EXPECT_EQ(follower.best(), GetParam().best);
}

INSTANTIATE_TEST_SUITE_P(
    Finder, SignalWalks,
    ::testing::Values(
        // Small steps add up: 10 points from the last percentage said, not from the last reading.
        Walk{"TenPointsFromWhatWasLastSaid",
             {40, 45, 49, 50, 41, 40, 31, 30},
             {"40%", "", "", "50%", "", "40%", "", "30%"},
             50},
        Walk{"LossSaidOnceThenTheReturnWhateverItsValue",
             {60, std::nullopt, std::nullopt, 62, std::nullopt, 20},
             {"60%", "perdido", "", "62%", "perdido", "20%"},
             62},
        Walk{"ANetworkNeverSeenIsNotLost", {std::nullopt, std::nullopt, 0}, {"", "", "0%"}, 0},
        Walk{"NeverSeen", {std::nullopt}, {""}, std::nullopt},
        Walk{"TheEnds", {0, 100, 90, 91}, {"0%", "100%", "90%", ""}, 100}),
    [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

TEST(SignalFinder, TheBeepRisesAndQuickensWithTheSignal) {
  EXPECT_EQ(beepFor(0).hertz, 400u);
  EXPECT_EQ(beepFor(0).intervalMs, 1100u);
  EXPECT_EQ(beepFor(100).hertz, 1400u);
  EXPECT_EQ(beepFor(100).intervalMs, 300u);
  EXPECT_EQ(beepFor(250).hertz, 1400u);  // a strength out of range is full strength
  for (unsigned strength = 1; strength <= 100; ++strength) {
    EXPECT_GT(beepFor(strength).hertz, beepFor(strength - 1).hertz) << strength;
    EXPECT_LT(beepFor(strength).intervalMs, beepFor(strength - 1).intervalMs) << strength;
  }
}

TEST(SignalFinder, AtMostOneScanInTenSeconds) {
  using namespace std::chrono_literals;
  ScanPacer pacer;
  const ScanPacer::Clock::time_point start{};
  EXPECT_TRUE(pacer.due(start));
  EXPECT_FALSE(pacer.due(start + 1s));
  EXPECT_FALSE(pacer.due(start + 9999ms));
  EXPECT_TRUE(pacer.due(start + 10s));
  EXPECT_FALSE(pacer.due(start + 19s));  // counted from the last scan asked for
  EXPECT_TRUE(pacer.due(start + 20s));
}

}  // namespace
}  // namespace korali
