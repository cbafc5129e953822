// A database file that is cut short or contradicts itself is refused, never trusted.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "synth/VoiceDatabase.h"
#include "tests/synth/SynthTesting.h"

namespace korali::synth::testing {
namespace {

using DatabaseTest = TinyVoiceTest;

void put32(std::string& bytes, std::size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

TEST_F(DatabaseTest, DamagedFilesAreRefusedWithAnError) {
  const std::string good = folder_.read("tiny");
  ASSERT_GT(good.size(), 200u);
  // Header: magic, version, rate, period, phonemes, diphones, marks, samples, info length;
  // then the info, 4 phonemes of 9 bytes, and diphones of 32 bytes.
  const std::size_t diphones = 40 + 29 + 4 * 9;
  struct Case {
    const char* what;
    std::string bytes;
  };
  const auto with = [&](std::size_t at, uint32_t value) {
    std::string bytes = good;
    put32(bytes, at, value);
    return bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"not a database", "RIFF" + good.substr(4)},
      {"cut by one byte", good.substr(0, good.size() - 1)},
      {"cut in the header", good.substr(0, 20)},
      {"one byte too many", good + "x"},
      {"unknown version", with(8, 2)},
      {"more samples than the file", with(32, 0x0FFFFFFF)},
      {"huge phoneme count", with(20, 0xFFFFFFFF)},
      {"zero period", with(16, 0)},
      {"diphone samples beyond the end", with(diphones + 4, 0x7FFFFFFF)},
      {"cut points out of order", with(diphones + 16, 0xFFFFFF)},
      {"diphone of a phoneme that is not there", [&] {
         std::string bytes = good;
         bytes[diphones] = 9;
         return bytes;
       }()},
      {"marks beyond the diphone", with(diphones + 32 * 16 + 4 * 9, 0xFFFFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    close_MBR();
    folder_.write("bad", c.bytes);
    EXPECT_EQ(init_MBR(folder_.file("bad").c_str()), -MBR_ERROR_BAD_DATABASE);
    EXPECT_EQ(lastError_MBR(), MBR_ERROR_BAD_DATABASE);
    EXPECT_EQ(write_MBR("a 100\n"), -MBR_ERROR_NO_DATABASE);
  }
  EXPECT_EQ(init_MBR(voice_.c_str()), 0);
}

// A loaded database reads each diphone's samples from the file when they are asked for: they
// are the file's bytes at the diphone's place, asked again or in any order; once the file is
// cut short under it, what is gone is silence.
TEST_F(DatabaseTest, DiphoneSamplesComeFromTheirPlaceInTheFile) {
  const std::string bytes = folder_.read("tiny");
  VoiceDatabase db;
  std::string why;
  ASSERT_EQ(loadDatabase(voice_, db, why), LoadResult::ok) << why;
  ASSERT_GE(db.diphones.size(), 2u);
  const std::size_t samplesAt = bytes.size() - db.sampleCount() * 2;
  const auto fromFile = [&](const Diphone& d) {
    std::vector<int16_t> expected(d.sampleCount);
    std::memcpy(expected.data(), bytes.data() + samplesAt + std::size_t{d.sampleOffset} * 2, expected.size() * 2);
    return expected;
  };
  const auto asVector = [](std::span<const int16_t> s) { return std::vector<int16_t>(s.begin(), s.end()); };
  for (auto d = db.diphones.rbegin(); d != db.diphones.rend(); ++d) EXPECT_EQ(asVector(db.samplesOf(*d)), fromFile(*d));
  for (const Diphone& d : db.diphones) EXPECT_EQ(asVector(db.samplesOf(d)), fromFile(d));

  const Diphone& last = *std::max_element(db.diphones.begin(), db.diphones.end(),
                                          [](const Diphone& a, const Diphone& b) { return a.sampleOffset < b.sampleOffset; });
  ASSERT_NE(fromFile(last), std::vector<int16_t>(last.sampleCount, 0));
  VoiceDatabase again;
  ASSERT_EQ(loadDatabase(voice_, again, why), LoadResult::ok) << why;
  std::filesystem::resize_file(voice_, samplesAt + std::size_t{last.sampleOffset} * 2);
  EXPECT_EQ(asVector(again.samplesOf(last)), std::vector<int16_t>(last.sampleCount, 0));
}

// A phoneme that no pho line can name would stand in for another: with "_\r" loaded,
// "_ 30" is an unknown phoneme.
TEST_F(DatabaseTest, PhonemeNamesThatNoLineCanCarryAreRefused) {
  const std::string good = folder_.read("tiny");
  const std::size_t lastName = 40 + 29 + 3 * 9;  // "s", the fourth phoneme
  struct Case {
    std::string name;
    bool loads;
  };
  const std::vector<Case> cases = {
      // Blanks and line ends, which cut a line's fields.
      {"_\r", false}, {"\n", false}, {"a\nb", false}, {"s ", false}, {"a\tb", false},
      // Other control bytes.
      {"\x01", false}, {"s\x1f", false}, {"\x7f", false},
      // A comment and the flush mark.
      {";", false}, {"s;", false}, {"#", false}, {"s#1", false},
      // Digits, signs and letters of code page 1252 are names a line can carry.
      {"s2", true}, {"a~", true}, {"\xe7", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.name));
    std::string bytes = good;
    std::string field = c.name;
    field.resize(8, '\0');
    bytes.replace(lastName, 8, field);
    close_MBR();
    folder_.write("renamed", bytes);
    if (c.loads) {
      EXPECT_EQ(init_MBR(folder_.file("renamed").c_str()), 0);
      EXPECT_EQ(write_MBR((c.name + " 30\n").c_str()), 0);
    } else {
      EXPECT_EQ(init_MBR(folder_.file("renamed").c_str()), -MBR_ERROR_BAD_DATABASE);
      char why[256];
      lastErrorStr_MBR(why, sizeof why);
      EXPECT_STREQ(why, "o fonema 3 tem um nome inválido");
    }
  }
}

}  // namespace
}  // namespace korali::synth::testing
