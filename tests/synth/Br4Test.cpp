// The built voice br4 as the TTS uses it: it holds every pair of the diphone list, follows
// the pitch points and neither clips nor clicks on a report line.
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "synth/VoiceDatabase.h"
#include "tests/synth/SynthTesting.h"

namespace korali::synth::testing {
namespace {

std::string sabiatts() { return std::string(std::getenv("KORALI_DATA_ROOT")) + "/lumira/sabiatts/"; }

class Br4Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(init_MBR((sabiatts() + "br4").c_str()), 0);
    setNoError_MBR(0);
  }
  void TearDown() override { close_MBR(); }
};

TEST_F(Br4Test, HoldsEveryPairOfTheDiphoneList) {
  VoiceDatabase db;
  std::string why;
  ASSERT_EQ(loadDatabase(sabiatts() + "br4", db, why), LoadResult::ok) << why;
  std::ifstream list(std::string(std::getenv("KORALI_SOURCE_DIR")) + "/data/sabiatts/portug.dfn");
  int pairs = 0;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == ';') continue;
    const std::size_t dash = line.find('-');
    EXPECT_NE(db.find(db.phonemeIndex(line.substr(0, dash)), db.phonemeIndex(line.substr(dash + 1))), nullptr) << line;
    ++pairs;
  }
  EXPECT_GT(pairs, 1000);
  char info[128];
  EXPECT_GT(getDatabaseInfo_MBR(info, sizeof info, 0), 0);
}

// A flat pitch stays flat also where two recordings meet, in the middle of the phone.
TEST_F(Br4Test, VoicedSoundsFollowThePitchPoints) {
  const std::vector<int16_t> rising = synthesize("_ 50\na 500 20 100 80 200\n_ 50\n");
  EXPECT_NEAR(pitchAt(rising, 0.150), 100, 3);
  EXPECT_NEAR(pitchAt(rising, 0.450), 200, 6);
  for (const char* sound : {"a", "@", "e", "eh", "i", "o", "oh", "u", "an", "en", "in", "on", "un", "m", "n", "nh", "l", "lh"}) {
    const std::vector<int16_t> flat = synthesize(std::string("_ 50\na 100 50 120\n") + sound + " 400\na 100\n_ 50\n");
    for (double at : {0.250, 0.350, 0.450}) EXPECT_NEAR(pitchAt(flat, at), 120, 2) << sound << " at " << at;
  }
}

TEST_F(Br4Test, AReportLineNeitherClipsNorClicks) {
  // "Rede segura, sinal" as the front end times it.
  const std::string lines =
      "_ 64 50 120\nrr 68 50 127\ne 98 80 134\ndj 76\ni 60 50 120\ns 80 50 120\ne 68\ng 56\nu 87 80 120\nr 32\n"
      "@ 52 50 127\n_ 160 50 127\ns 80 50 120\ni 60\nn 56\na 110 80 127\nw 58 50 120\n_ 100\n";
  const std::vector<int16_t> out = synthesize(lines);
  ASSERT_GT(out.size(), samplesIn(1000));
  for (int16_t sample : out) ASSERT_TRUE(sample > -32768 && sample < 32767);
  const auto steepest = [&](double fromMs, double toMs) {
    int step = 0;
    for (std::size_t i = samplesIn(fromMs); i < samplesIn(toMs); ++i) step = std::max(step, std::abs(out[i + 1] - out[i]));
    return step;
  };
  // Two recordings meet in the middle of every phone: no steeper there than just beside it.
  // The steepest join, the short i between dj and s, steps by about 13,200 from carriers at
  // 190 and at 140 words a minute alike, 1.41 and 1.58 times its louder side (the slower
  // carriers' i before s is quieter); a click adds its own step to a pulse's.
  double at = 0;
  int joins = 0;
  for (std::size_t begin = 0; begin < lines.size();) {
    const std::size_t end = lines.find('\n', begin);
    const std::string line = lines.substr(begin, end - begin);
    begin = end + 1;
    const double duration = std::atof(line.c_str() + line.find(' '));
    const double middle = at + duration / 2;
    at += duration;
    if (line[0] == '_' || duration < 50) continue;
    const int beside = std::max(steepest(middle - 20, middle - 5), steepest(middle + 5, middle + 20));
    EXPECT_LT(steepest(middle - 3, middle + 3), 1.6 * beside) << line;
    ++joins;
  }
  EXPECT_GT(joins, 8);
}

}  // namespace
}  // namespace korali::synth::testing
