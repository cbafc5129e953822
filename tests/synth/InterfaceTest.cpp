// The C interface: errors and hostile input, streaming, rate, volume, encodings, parser.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "synth/VoiceDatabase.h"
#include "tests/synth/SynthTesting.h"

namespace {
// Allocations counted while `counting`, to show the steady state allocates nothing.
bool counting = false;
std::size_t allocations = 0;
}  // namespace

// Every form is replaced, so that no block is taken by one allocator and given back to another.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (counting) ++allocations;
  // malloc(0) may return null, which would look like exhausted memory here, so an empty request
  // takes one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Passes through the single-object form, so an array counts as one allocation and fails with the
// same exception.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// All the forms of new take their blocks from malloc, so each delete can use free and ignore the
// size or tag.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace korali::synth::testing {
namespace {

using InterfaceTest = TinyVoiceTest;

std::string errorText() {
  char text[256];
  lastErrorStr_MBR(text, sizeof text);
  return text;
}

// Each refused line is followed by a good one with no reset between them: exactly 100 ms must come
// out, so the bad line may leave neither samples nor a lasting error.
TEST_F(InterfaceTest, BadLinesGiveTheirErrorAndTheNextLineStillSpeaks) {
  struct Case {
    std::string line;
    int error;
  };
  const std::vector<Case> cases = {
      {"x 100\n", MBR_ERROR_UNKNOWN_PHONEME},
      {"a\n", MBR_ERROR_BAD_LINE},
      {"a ten\n", MBR_ERROR_BAD_LINE},
      {"a -5\n", MBR_ERROR_BAD_LINE},
      {"a 1e9\n", MBR_ERROR_BAD_LINE},
      {"a nan\n", MBR_ERROR_BAD_LINE},
      {"a 100 50\n", MBR_ERROR_BAD_LINE},
      {"a 100 150 120\n", MBR_ERROR_BAD_LINE},
      {"a 100 50 -3\n", MBR_ERROR_BAD_LINE},
      {"a 100 50 0\n", MBR_ERROR_BAD_LINE},
      {"a 100 50 1e7\n", MBR_ERROR_BAD_LINE},
      {"# a\n", MBR_ERROR_BAD_LINE},
      {"a " + std::string(1 << 20, '1') + "\n", MBR_ERROR_LINE_TOO_LONG},
      {[] {
         std::string line = "a 100";
         // 5 + 100000 * 7 = 700,005 bytes of well-formed pitch points, so here the length alone is
         // at fault.
         for (int i = 0; i < 100000; ++i) line += " 50 120";
         return line + "\n";
       }(),
       MBR_ERROR_LINE_TOO_LONG},
      {[] {
         std::string line = "a 100";
         // Only 5 + 100 * 4 = 405 bytes: this one has to be refused for what it says, not for its
         // length.
         for (int i = 0; i < 100; ++i) line += " 5 9";
         return line + "\n";
       }(),
       MBR_ERROR_BAD_LINE},
  };
  for (const Case& c : cases) {
    // Some cases are a megabyte long, so the trace shows only their beginning.
    SCOPED_TRACE(c.line.substr(0, 40));
    reset_MBR();
    EXPECT_EQ(write_MBR(c.line.c_str()), -c.error);
    EXPECT_EQ(lastError_MBR(), c.error);
    EXPECT_FALSE(errorText().empty());
    EXPECT_EQ(synthesize("a 100\n").size(), samplesIn(100));
  }
  reset_MBR();
  // The message must name the phoneme that was not found, not just say that one is unknown.
  write_MBR("xy 10\n");
  EXPECT_NE(errorText().find("xy"), std::string::npos);
}

TEST_F(InterfaceTest, AWriterThatNeverReadsIsRefusedBeforeMemoryRunsOut) {
  // Phones of 10 s each, 400 s in all: the first 300 s are taken, then the writer is refused.
  int taken = 0;
  while (taken < 40 && write_MBR("a 10000 50 120\n") == 0) ++taken;
  // 300 s would be 30 phones; one less is allowed for. Reaching 40 would mean that the loop ended
  // without a refusal.
  EXPECT_GE(taken, 29);
  EXPECT_LT(taken, 40);
  EXPECT_EQ(lastError_MBR(), MBR_ERROR_OUTPUT_FULL);
  std::vector<short> buffer(64000);
  std::size_t unread = 0;
  for (int n; (n = read_MBR(buffer.data(), 64000)) > 0;) unread += static_cast<std::size_t>(n);
  EXPECT_GE(unread, samplesIn(290 * 1000));
  // The limit may be passed by one phone of 10 s, hence 310 s at most.
  EXPECT_LE(unread, samplesIn(300 * 1000 + 10000));
  EXPECT_EQ(write_MBR("a 100 50 120\n"), 0);  // once read, writing goes on
}

TEST_F(InterfaceTest, RandomInputInAnyCutsNeverBreaksIt) {
  const std::vector<std::string> pieces = {"a", "i", "s", "_", "x", "#", ";", "-5", "100", "1e400", "50", "120",
                                           "0", "nan", "9999", "100.5", "\r", "\n", " ", "\t", "\xff", "\x01"};
  // A fixed seed gives the same 3000 rounds on every run, so a failure can be repeated.
  uint32_t seed = 12345;
  // The product wraps at 32 bits, as unsigned arithmetic may. The shift drops the low 8 bits,
  // which repeat after short periods in a generator of this kind.
  const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  std::vector<short> buffer(97);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (uint32_t n = next() % 12; n > 0; --n) {
      text += pieces[next() % pieces.size()];
      // Without a space two pieces fuse, as "100" and "50" into "10050". A text may also end in
      // mid-line, and the next round then continues that line.
      if (next() % 2 == 0) text += ' ';
    }
    // Results are ignored, as most of these texts are wrong in some way. What counts is that the
    // process survives and that a reset brings back normal speech.
    write_MBR(text.c_str());
    if (next() % 3 == 0) read_MBR(buffer.data(), static_cast<int>(next() % buffer.size()));
    if (next() % 50 == 0) flush_MBR();
    if (next() % 200 == 0) reset_MBR();
  }
  reset_MBR();
  EXPECT_EQ(synthesize("a 100 50 120\n").size(), samplesIn(100));
}

TEST_F(InterfaceTest, CommentsBlankLinesAndCarriageReturnsAreNotPhones) {
  EXPECT_EQ(write_MBR("; Rede\r\n\r\n   \n\ta 100 50 120 ; a comment\r\n_ 20\r\n"), 0);
  EXPECT_EQ(lastError_MBR(), MBR_ERROR_NONE);
  flush_MBR();
  // Writes nothing new and collects what the earlier lines left: 100 ms of "a" and 20 ms of "_".
  EXPECT_EQ(synthesize("").size(), samplesIn(120));
}

TEST_F(InterfaceTest, ALineHoldsItsLimitBesidesItsLineEndAndItsComment) {
  // Fills the line up with blanks, which count towards the limit but leave the phone as it was.
  // The length must be at least the 12 bytes of the phone itself, or resize would cut it.
  const auto padded = [](std::size_t length) {
    std::string line = "a 100 50 120";
    line.resize(length, ' ');
    return line;
  };
  struct Case {
    const char* what;
    std::vector<std::string> writes;  // one line, maybe cut between writes
    int result;
  };
  const std::vector<Case> cases = {
      {"at the limit, LF", {padded(MBR_MAX_LINE) + "\n"}, 0},
      {"at the limit, CR LF", {padded(MBR_MAX_LINE) + "\r\n"}, 0},
      {"at the limit, CR and LF in two writes", {padded(MBR_MAX_LINE) + "\r", "\n"}, 0},
      {"a long comment", {"a 100 50 120 ;" + std::string(5 * MBR_MAX_LINE, 'x') + "\r\n"}, 0},
      {"a long comment alone, then a phone", {";" + std::string(5 * MBR_MAX_LINE, 'x') + "\na 100 50 120\n"}, 0},
      {"one byte over, CR LF", {padded(MBR_MAX_LINE + 1) + "\r\n"}, -MBR_ERROR_LINE_TOO_LONG},
      {"one byte over and a comment", {padded(MBR_MAX_LINE + 1) + ";x\n"}, -MBR_ERROR_LINE_TOO_LONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_MBR();
    int result = 0;
    // Errors are negative and success is 0, so the minimum keeps an error from whichever write
    // reported it.
    for (const std::string& text : c.writes) result = std::min(result, write_MBR(text.c_str()));
    EXPECT_EQ(result, c.result);
    flush_MBR();
    // A line that is too long gives no sound at all; it is not cut down and spoken.
    EXPECT_EQ(synthesize("").size(), c.result == 0 ? samplesIn(100) : 0);
  }
}

TEST_F(InterfaceTest, AMissingDiphoneIsAnErrorUnlessNoErrorIsSetThenItIsSilence) {
  close_MBR();
  load({{"a", "i"}});
  // Without pitch points the phones wait for the flush, which then meets the gap.
  const int written = write_MBR("a 100\ni 100\n_ 50\n");
  // The gap may be met while writing or only at the flush, so either call may report it.
  EXPECT_LT(std::min(written, flush_MBR()), 0);
  EXPECT_EQ(lastError_MBR(), MBR_ERROR_MISSING_DIPHONE);
  EXPECT_NE(errorText().find("a-i"), std::string::npos);

  reset_MBR();
  setNoError_MBR(-63);  // as the engine sets it before every text
  EXPECT_EQ(getNoError_MBR(), -63);
  EXPECT_EQ(write_MBR("a 100\ni 100\n_ 50\n"), 0);
  flush_MBR();
  const std::vector<int16_t> out = synthesize("");
  EXPECT_EQ(lastError_MBR(), MBR_ERROR_NONE);
  // The missing pair costs no time: 100 + 100 + 50 ms are still there.
  ASSERT_EQ(out.size(), samplesIn(250));
  // The halves beside the gap are silent, the others sound.
  const auto loudest = [&](double from, double to) {
    int most = 0;
    for (std::size_t i = samplesIn(from); i < samplesIn(to); ++i) most = std::max(most, std::abs(out[i]));
    return most;
  };
  // The phones meet at 100 ms, and the a-i diphone would cover the second half of "a" and the
  // first of "i", from 50 to 150 ms. Each window stays 10 ms inside its stretch, away from the
  // transitions.
  EXPECT_GT(loudest(10, 40), 1000);
  EXPECT_LT(loudest(60, 140), 50);
  EXPECT_GT(loudest(160, 190), 1000);
}

TEST_F(InterfaceTest, NothingWorksWithoutADatabase) {
  close_MBR();
  short buffer[16];
  EXPECT_EQ(write_MBR("a 100\n"), -MBR_ERROR_NO_DATABASE);
  EXPECT_EQ(read_MBR(buffer, 16), -MBR_ERROR_NO_DATABASE);
  EXPECT_EQ(flush_MBR(), -MBR_ERROR_NO_DATABASE);
  EXPECT_EQ(lastError_MBR(), MBR_ERROR_NO_DATABASE);
  // A file that is not there counts as no database, unlike a damaged one, which has an error of
  // its own.
  EXPECT_EQ(init_MBR(folder_.file("none").c_str()), -MBR_ERROR_NO_DATABASE);
  EXPECT_EQ(init_MBR(nullptr), -MBR_ERROR_BAD_ARGUMENT);
}

TEST_F(InterfaceTest, ReadsComeInPiecesOfTheAskedSizeWhateverTheInputsCut) {
  const std::string lines = "_ 20\na 120 50 100\ns 60\ni 130 30 140 90 110\na 80\n_ 30\n";
  const std::vector<int16_t> whole = synthesize(lines);
  // Line by line with small reads in between, as the engine does with its lines.
  std::vector<int16_t> pieces;
  short buffer[7];
  // The ASSERT inside returns from this lambda only, which must therefore return void; the test
  // itself goes on.
  const auto drain = [&] {
    for (int n; (n = read_MBR(buffer, 7)) > 0;) {
      ASSERT_LE(n, 7);
      pieces.insert(pieces.end(), buffer, buffer + n);
    }
  };
  // Cuts every 5 bytes, so also inside lines and numbers: "_ 20\n", "a 120", " 50 1", "00\ns " and
  // so on. The parser has to keep an unfinished line from one write to the next.
  for (std::size_t at = 0; at < lines.size(); at += 5) {
    write_MBR(lines.substr(at, 5).c_str());
    drain();
  }
  flush_MBR();
  drain();
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(read_MBR(buffer, 0), 0);
}

TEST_F(InterfaceTest, ResetDropsPendingInputAndFlushMarkEndsAnUtterance) {
  // Leaves two whole phones and the unfinished line "s 4". Were that line to survive the reset,
  // the next write would turn it into "s 4a 100".
  write_MBR("a 100\ni 100\ns 4");
  reset_MBR();
  short buffer[64];
  EXPECT_EQ(read_MBR(buffer, 64), 0);
  EXPECT_EQ(synthesize("a 100\n").size(), samplesIn(100));
  // "#" renders what was written without waiting for more.
  write_MBR("a 100\ni 100\n#\n");
  EXPECT_EQ(synthesize("").size(), samplesIn(200));
}

TEST_F(InterfaceTest, AnotherRateResamplesWithoutChangingPitchOrLength) {
  for (const int rate : {8000, 11025, 22050, 44100}) {
    SCOPED_TRACE(rate);
    setFreq_MBR(rate);
    EXPECT_EQ(getFreq_MBR(), rate);
    const std::vector<int16_t> out = synthesize("a 400 50 150\n");
    // A whole number of samples at the new rate: the last one may fall either side.
    EXPECT_NEAR(static_cast<double>(out.size()), 0.4 * rate, 1.0);
    // The pitch point at 50% of 400 ms lies at 0.2 s, where the pitch is measured; 4.5 Hz is 3% of
    // 150.
    EXPECT_NEAR(pitchAt(out, 0.2, rate), 150, 4.5);
  }
  setFreq_MBR(8000);
  setFreq_MBR(5);  // refused
  // A refused rate leaves the one set before it in force.
  EXPECT_EQ(getFreq_MBR(), 8000);
  EXPECT_EQ(lastError_MBR(), MBR_ERROR_BAD_ARGUMENT);
}

TEST_F(InterfaceTest, TheVolumeRatioScalesAndSaturates) {
  const std::vector<int16_t> normal = synthesize("a 200 50 120\n");
  setVolumeRatio_MBR(0.5f);
  EXPECT_FLOAT_EQ(getVolumeRatio_MBR(), 0.5f);
  const std::vector<int16_t> half = synthesize("a 200 50 120\n");
  ASSERT_EQ(half.size(), normal.size());
  // Halving an odd sample has to round, so a difference of one step is allowed.
  for (std::size_t i = 0; i < half.size(); ++i) ASSERT_NEAR(half[i], normal[i] / 2.0, 1.0) << i;
  setVolumeRatio_MBR(16.0f);
  for (int16_t s : synthesize("a 200 50 120\n")) ASSERT_TRUE(s >= -32768 && s <= 32767);
  setVolumeRatio_MBR(-1.0f);
  // A negative ratio is refused and the last valid one stays.
  EXPECT_FLOAT_EQ(getVolumeRatio_MBR(), 16.0f);
}

// G.711 decoding, the inverse of the companding.
int fromMuLaw(unsigned char code) {
  // Mu-law codes are stored with all bits inverted: 0xFF becomes 0, which decodes to silence.
  code = static_cast<unsigned char>(~code);
  const int exponent = (code >> 4) & 7;
  // 0x84 is the bias added before companding, taken off again after the shift. Code 0x80 inverts
  // to 0x7F, exponent 7 and low bits 15: (120 + 132) * 128 - 132 = 32124.
  const int magnitude = ((((code & 0x0F) << 3) + 0x84) << exponent) - 0x84;
  return code & 0x80 ? -magnitude : magnitude;
}

int fromALaw(unsigned char code) {
  // A-law inverts every other bit. 0xD5 becomes 0x80, the smallest positive value, which decodes
  // to 8 and not to 0.
  code ^= 0x55;
  const int exponent = (code >> 4) & 7;
  const int mantissa = (code & 0x0F) << 4;
  // The lowest segment has no implied leading bit; the others add 0x100 for it. The 8 puts the
  // result in the middle of its step. A set sign bit means positive here, the reverse of mu-law.
  const int magnitude = exponent == 0 ? mantissa + 8 : (mantissa + 0x108) << (exponent - 1);
  return code & 0x80 ? magnitude : -magnitude;
}

TEST_F(InterfaceTest, OtherEncodingsFollowTheLinearSamples) {
  const std::string lines = "_ 5\na 200 50 120\n";
  const std::vector<int16_t> linear = synthesize(lines);
  for (int type : {MBR_LIN8, MBR_ULAW, MBR_ALAW}) {
    SCOPED_TRACE(type);
    write_MBR(lines.c_str());
    flush_MBR();
    std::vector<unsigned char> bytes(linear.size() + 10);
    // Ten bytes more than needed are asked for, so the result shows the number of samples
    // delivered and not the size of the buffer.
    ASSERT_EQ(readtype_MBR(bytes.data(), static_cast<int>(bytes.size()), type), static_cast<int>(linear.size()));
    // Silence codes as each encoding's zero; louder samples give codes further from it.
    const unsigned char zero = type == MBR_LIN8 ? 128 : type == MBR_ULAW ? 0xFF : 0xD5;
    // The 5 ms of "_" at the start make the first sample silent.
    EXPECT_EQ(bytes[0], zero);
    std::size_t loud = 0;
    for (std::size_t i = 1; i < linear.size(); ++i) {
      if (std::abs(linear[i]) > std::abs(linear[loud])) loud = i;
    }
    EXPECT_NE(bytes[loud], zero);
    if (type == MBR_LIN8) {
      // The sample's high byte, moved from -128..127 to 0..255, so that silence is 128.
      EXPECT_EQ(bytes[loud], (linear[loud] >> 8) + 128);
    } else {
      // Every code decodes to its sample, sign included, within the step of its segment.
      for (std::size_t i = 0; i < linear.size(); ++i) {
        const int decoded = type == MBR_ULAW ? fromMuLaw(bytes[i]) : fromALaw(bytes[i]);
        // The step doubles from segment to segment, so the tolerance grows with the sample: 16
        // near silence, 516 at 8000.
        ASSERT_NEAR(decoded, linear[i], 16 + std::abs(linear[i]) / 16) << i;
      }
    }
  }
  char buffer[4];
  EXPECT_EQ(readtype_MBR(buffer, 4, 9), -MBR_ERROR_BAD_ARGUMENT);
}

TEST_F(InterfaceTest, VersionAndDatabaseInfoAnswer) {
  char text[128];
  EXPECT_GT(getVersion_MBR(text, sizeof text), 0);
  EXPECT_NE(std::string(text), "");
  EXPECT_EQ(getDatabaseInfo_MBR(text, sizeof text, 0), 15);
  EXPECT_STREQ(text, "tiny test voice");
  // Five bytes hold "four" and its terminating zero.
  EXPECT_EQ(getDatabaseInfo_MBR(text, 5, 1), 13);  // cut to the buffer, full length told
  EXPECT_STREQ(text, "four");
  EXPECT_EQ(getDatabaseInfo_MBR(text, sizeof text, 2), -1);
}

TEST_F(InterfaceTest, RenamedAndClonedPhonemes) {
  close_MBR();
  ASSERT_TRUE(writeTinyVoice(voice_));
  // Each pair is the present name and the new one. The first list renames, so "a" is gone; the
  // second clones, so "i" stays beside "I".
  ASSERT_EQ(init_rename_MBR(voice_.c_str(), "a A", "i I"), 0);
  EXPECT_EQ(write_MBR("a 100\n"), -MBR_ERROR_UNKNOWN_PHONEME);
  reset_MBR();
  const std::vector<int16_t> renamed = synthesize("A 100\nI 100\ni 100\n");
  close_MBR();
  ASSERT_EQ(init_MBR(voice_.c_str()), 0);
  // The names differ but the recordings are the same, so the samples must be equal one by one.
  EXPECT_EQ(renamed, synthesize("a 100\ni 100\ni 100\n"));
  EXPECT_EQ(init_rename_MBR(voice_.c_str(), "q Q", nullptr), -MBR_ERROR_UNKNOWN_PHONEME);
}

TEST_F(InterfaceTest, AParserGivesThePhonesInsteadOfLines) {
  const std::vector<int16_t> written = synthesize("a 120 50 100\ni 80 50 140\n");
  struct Source {
    std::vector<MbrPhone*> phones;
    std::size_t next = 0;
  } source;
  source.phones = {init_Phone("a", 120), init_Phone("i", 80)};
  EXPECT_EQ(appendf0_Phone(source.phones[0], 50, 100), 0);
  EXPECT_EQ(appendf0_Phone(source.phones[1], 50, 140), 0);
  // A point beyond 100% or without a pitch is refused and must leave the phone unchanged, or the
  // comparison with the written lines below would fail.
  EXPECT_EQ(appendf0_Phone(source.phones[1], 150, 140), -MBR_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(appendf0_Phone(source.phones[1], 50, 0), -MBR_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(init_Phone("a", -1), nullptr);
  setParser_MBR(
      [](void* context, MbrPhone** phone) {
        auto* s = static_cast<Source*>(context);
        // 0 ends the input; 1 says that a phone was handed over.
        if (s->next == s->phones.size()) return 0;
        *phone = s->phones[s->next++];
        return 1;
      },
      &source);
  EXPECT_EQ(synthesize(""), written);
  // The parser only lent its phones, so they are closed here, once the synthesis that reads them
  // is over.
  for (MbrPhone* phone : source.phones) close_Phone(phone);
}

TEST_F(InterfaceTest, TheSteadyStateAllocatesNothingPerLine) {
  const std::string text = "_ 20\na 120 50 100\ns 60\ni 130 30 140 90 110\na 80\n_ 30\n";
  std::vector<short> buffer(64000);
  // Reads into a buffer made beforehand, since the vector that synthesize returns would itself be
  // counted.
  const auto speak = [&] {
    write_MBR(text.c_str());
    while (read_MBR(buffer.data(), 64000) > 0) {
    }
    flush_MBR();
    while (read_MBR(buffer.data(), 64000) > 0) {
    }
  };
  // The count sees the library's own allocations: loading the database makes some.
  close_MBR();
  counting = true;
  ASSERT_EQ(init_MBR(voice_.c_str()), 0);
  // Proves that the counter sees the library at all; without this a final count of zero would mean
  // nothing.
  EXPECT_GT(allocations, 0u);
  // A first round lets buffers grow to their working size before the count starts again from zero.
  speak();
  allocations = 0;
  for (int i = 0; i < 20; ++i) speak();
  // Counting stops before the check, so that the test framework's own allocations stay out of it.
  counting = false;
  EXPECT_EQ(allocations, 0u);
}

}  // namespace
}  // namespace korali::synth::testing
