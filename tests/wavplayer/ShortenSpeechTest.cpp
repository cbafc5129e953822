// Shortening speech by dropping pitch periods, on hand-made signals whose peaks are known.
#include <gtest/gtest.h>

#include <vector>

#include "sound/WavPlayer.h"
#include "tests/wavplayer/WaveFixture.h"

namespace korali {
namespace {

// 8-bit silence with a peak of 250 every 100 samples, at 50, 150, 250, ...
Bytes peaks8(std::size_t n) {
  Bytes out(n, 128);
  for (std::size_t i = 50; i < n; i += 100) out[i] = 250;
  return out;
}

TEST(ShortenSpeech, KeepsOneOfEveryTwoPeriodsAfterTheFirstPeak) {
  const Bytes original = peaks8(2000);
  Bytes samples = original;
  const std::size_t n = shortenSpeech(samples.data(), samples.size(), 8, 11025);
  // The first peak in 200..330 is at 250; from there the periods 250-350, 450-550, ... go
  // and 350-450, 550-650, ... stay, while the read position leaves room for two periods.
  Bytes expected(original.begin(), original.begin() + 250);
  for (std::size_t p1 = 350; p1 <= 1750; p1 += 200) {
    expected.insert(expected.end(), original.begin() + p1, original.begin() + p1 + 101);
  }
  ASSERT_EQ(n, expected.size());
  EXPECT_EQ(Bytes(samples.begin(), samples.begin() + n), expected);
}

TEST(ShortenSpeech, ShortPiecesAreOnlyConvertedTo8Bits) {
  Bytes eight = peaks8(999);
  const Bytes before = eight;
  EXPECT_EQ(shortenSpeech(eight.data(), eight.size(), 8, 11025), 999u);
  EXPECT_EQ(eight, before);

  Bytes sixteen;
  for (std::uint16_t v : {0x0000, 0x7FFF, 0x8000, 0xFF10}) append16(sixteen, v);
  sixteen.resize(1998, 0);
  EXPECT_EQ(shortenSpeech(sixteen.data(), sixteen.size(), 16, 11025), 999u);
  EXPECT_EQ(Bytes(sixteen.begin(), sixteen.begin() + 4), (Bytes{0x80, 0xFF, 0x00, 0x7F}));
}

// Signals that once could walk past the end or never finish: nothing above 0 in a search
// window, and windows of the other rates that are wider than a piece just over 1,000 samples.
TEST(ShortenSpeech, EndsInsideThePieceForAnySignal) {
  struct Case {
    const char* name;
    Bytes samples;
    std::uint32_t rate;
  };
  const Case cases[] = {
      {"all zero", Bytes(2000, 0), 11025},
      {"all zero, other rate", Bytes(5000, 0), 22050},
      {"1,100 samples at another rate", peaks8(1100), 16000},
      {"1,000 loud samples", Bytes(1000, 255), 11025},
  };
  for (const Case& c : cases) {
    Bytes samples = c.samples;  // exactly as long as the piece, so a stray access is caught
    const std::size_t n = shortenSpeech(samples.data(), samples.size(), 8, c.rate);
    EXPECT_LE(n, c.samples.size()) << c.name;
    EXPECT_GT(n, 0u) << c.name;
  }
}

}  // namespace
}  // namespace korali
