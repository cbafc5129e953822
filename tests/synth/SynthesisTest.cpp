// What the synthesis sounds like, by measurement on the tiny voice: lengths, pitch, joins.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tests/synth/SynthTesting.h"

namespace korali::synth::testing {
namespace {

using SynthesisTest = TinyVoiceTest;

// Start of every run of at least 5 ms of exact zeros and of every sound after one.
std::vector<double> silenceEdgesMs(const std::vector<int16_t>& samples) {
  std::vector<double> edges;
  const std::size_t minRun = samplesIn(5);
  std::size_t i = 0;
  while (i < samples.size()) {
    std::size_t j = i;
    while (j < samples.size() && samples[j] == 0) ++j;
    if (j - i >= minRun) {
      if (i > 0) edges.push_back(i * 1000.0 / kRate);
      if (j < samples.size()) edges.push_back(j * 1000.0 / kRate);
    }
    i = std::max(j, i + 1);
  }
  return edges;
}

// Zero crossings per millisecond over 5 ms windows: noise crosses far more often than "a".
std::vector<double> noiseEdgesMs(const std::vector<int16_t>& samples) {
  std::vector<double> edges;
  const std::size_t window = samplesIn(5);
  bool noisy = false;
  for (std::size_t at = 0; at + window <= samples.size(); at += window) {
    int crossings = 0;
    for (std::size_t i = at + 1; i < at + window; ++i) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    const bool now = crossings > 18;
    if (now != noisy && at > 0) edges.push_back(at * 1000.0 / kRate);
    noisy = now;
  }
  return edges;
}

TEST_F(SynthesisTest, LengthIsTheSumOfTheDurationsAndSilencesFallWhereWritten) {
  const std::vector<int16_t> out = synthesize("_ 50\na 200\ni 150\n_ 100\na 120\n_ 80\n");
  EXPECT_NEAR(static_cast<double>(out.size()), samplesIn(700), samplesIn(700) * 0.01);
  const std::vector<double> expected = {50, 400, 500, 620};
  const std::vector<double> found = silenceEdgesMs(out);
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(found[i], expected[i], 10) << i;
  // A silence is digital silence, whatever sounds beside it.
  for (const auto& [from, to] : {std::pair{0, 50}, {400, 500}, {620, 700}}) {
    for (std::size_t i = samplesIn(from); i < samplesIn(to) && i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  }
}

TEST_F(SynthesisTest, PhonemeBoundariesFollowStretchedAndShortenedDurations) {
  for (const char* lines : {"a 300\ns 40\na 60\ns 200\na 100\n", "a 60\ns 150\na 250\ns 80\na 100\n"}) {
    SCOPED_TRACE(lines);
    std::vector<double> expected;
    double at = 0;
    for (const char* p = lines; *p != '\0';) {
      char* end = nullptr;
      at += std::strtod(p + 2, &end);
      expected.push_back(at);
      p = end + 1;
    }
    expected.pop_back();
    const std::vector<int16_t> out = synthesize(lines);
    EXPECT_NEAR(static_cast<double>(out.size()), samplesIn(at), samplesIn(at) * 0.01);
    const std::vector<double> found = noiseEdgesMs(out);
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(found[i], expected[i], 10) << i;
  }
}

TEST_F(SynthesisTest, PitchFollowsThePointsLinearlyAndIsHeldWhereThereAreNone) {
  struct Case {
    const char* lines;
    std::vector<std::pair<double, double>> msAndHz;
  };
  const std::vector<Case> cases = {
      {"a 500 20 100 80 200\n", {{100, 100}, {250, 150}, {400, 200}}},
      {"a 600 50 120\n", {{60, 120}, {150, 120}, {300, 120}, {450, 120}, {540, 120}}},
      {"a 600 50 240\n", {{60, 240}, {300, 240}, {540, 240}}},
      // Across phonemes: from the point of the first to that of the second, then held.
      {"a 300 50 100\ni 300 50 200\na 300\n", {{150, 100}, {300, 150}, {450, 200}, {750, 200}}},
      // Several points on one line, in any order.
      {"a 600 75 180 25 90\n", {{150, 90}, {300, 135}, {450, 180}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::vector<int16_t> out = synthesize(c.lines);
    for (const auto& [ms, hz] : c.msAndHz) {
      const double measured = pitchAt(out, seconds(ms));
      EXPECT_NEAR(measured, hz, hz == 120 ? 2 : hz * 0.03) << "at " << ms << " ms";
    }
  }
}

TEST_F(SynthesisTest, DoublingThePointsDoublesTheMeasuredPitch) {
  const std::vector<int16_t> low = synthesize("a 400 50 110\ni 400 50 130\n");
  const std::vector<int16_t> high = synthesize("a 400 50 220\ni 400 50 260\n");
  for (double ms : {100, 300, 500, 700}) {
    EXPECT_NEAR(pitchAt(high, seconds(ms)) / pitchAt(low, seconds(ms)), 2.0, 0.03) << ms;
  }
}

// Largest step between neighbouring samples within 5 ms of a join, over the RMS of 20 ms
// around it, and the same ratio inside the voice's own sounds.
double stepOverRms(const std::vector<int16_t>& out, double ms) {
  const std::size_t centre = samplesIn(ms), near = samplesIn(5), around = samplesIn(10);
  int step = 0;
  for (std::size_t i = centre - near; i < centre + near; ++i) step = std::max(step, std::abs(out[i + 1] - out[i]));
  double power = 0;
  for (std::size_t i = centre - around; i < centre + around; ++i) power += static_cast<double>(out[i]) * out[i];
  return step / std::sqrt(power / (2 * around));
}

TEST_F(SynthesisTest, JoinsAreNoSharperThanTheSoundsThemselves) {
  const std::vector<int16_t> out = synthesize("a 100 50 100\ni 100\na 100 50 200\ni 100\na 100 50 150\n");
  double inside = 0;
  for (double ms : {25, 75, 125, 175}) inside = std::max(inside, stepOverRms(synthesize("a 200\ni 200\n"), ms));
  // The halves meet at every 50 ms: inside phonemes and between them.
  for (double ms = 50; ms < 500; ms += 50) EXPECT_LT(stepOverRms(out, ms), 1.5 * inside) << "join at " << ms << " ms";
  // Into and out of a silence, cut from a sound that is loud up to its edge.
  const std::vector<int16_t> silenced = synthesize("a 100 50 100\n_ 50\ni 100\n");
  for (double ms : {100, 150}) EXPECT_LT(stepOverRms(silenced, ms), 1.5 * inside) << "silence edge at " << ms << " ms";
}

TEST_F(SynthesisTest, NothingClipsAtTheDefaultVolumeEvenAtHighPitch) {
  load({}, 30000);
  const std::vector<int16_t> out = synthesize("a 300 0 400 100 90\ni 300 0 90 100 400\ns 100\na 100\n");
  ASSERT_FALSE(out.empty());
  for (int16_t sample : out) ASSERT_TRUE(sample > -32768 && sample < 32767);
}

}  // namespace
}  // namespace korali::synth::testing
