/*
 * Checks a speech synthesizer that joins recorded units on two levels: which units a phoneme
 * string selects, and which samples come out as sound. The fixture registers units in a
 * DiphoneVoice, writes them to disk, starts the synthesizer and collects the sound images through
 * an observer. A registered unit is filled with one byte value of its own, so the collected
 * samples can be read back as runs such as "$PA:600 $S:1000". Units must be added before start(),
 * which writes the database; the timing can still change afterwards. The last tests cover the
 * start-up codes and the korali-phonemes program without this fixture.
 */
#include "diphone/DiphoneSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "console/ConsoleTesting.h"
#include "platform/audio/AudioTesting.h"
#include "speech/Modules.h"
#include "tests/diphone/DiphoneVoice.h"
#include "tests/support/ChildProcess.h"

namespace korali {
namespace {

using testing::DiphoneVoice;
using Image = std::vector<std::uint8_t>;

// Folds from the highest byte down: 11025 is 0x2B11, stored as 11 2B, so value becomes 0x2B and
// then 0x2B11. There is no bounds check; at + bytes must lie inside the image.
std::uint32_t readLittleEndian(const Image& image, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | image[at + i];
  return value;
}

// One phoneme string with both views of it. In units a leading "-" marks a unit that was not found
// and "#" a noise burst played in its place; in heard the number after the colon is a count of
// samples.
struct SpeakCase {
  std::string phonemes;
  std::string units;  // what synthUnits lists
  std::string heard;  // what synthSpeak plays
};

class DiphoneSynth : public ::testing::Test {
 protected:
  void SetUp() override {
    startModules();
    // Cut 400, minimum 0, word pause 0: the lengths expected in the tests rest on these values
    // unless a test sets its own.
    synthSetTiming(400, 0, 0);
    setSoundImageObserver([this](const unsigned char* image, std::size_t length) { images.emplace_back(image, image + length); });
  }
  void TearDown() override {
    // The observer captures this fixture, so it is removed before anything else is torn down.
    setSoundImageObserver({});
    synthFinish();
    stopModules();
  }

  // Diphone entries exist only in memory until writeDatabase, so every voice.entry call comes
  // before this one. A failed ASSERT here leaves only start(), not the calling test, which then
  // goes on with a synthesizer that did not start.
  void start() {
    voice.writeDatabase();
    ASSERT_EQ(synthInit(), 0);
  }

  // What synthSpeak played, as runs of units, all images together.
  std::string heard(const std::string& phonemes, bool noPunctuationPauses = false) {
    // The observer keeps appending, so images of an earlier call would be counted again without
    // this.
    images.clear();
    synthSpeak(phonemes, noPunctuationPauses);
    Image samples;
    // The first 44 bytes of an image are its WAVE header. Joining the rest hides where one image
    // ends and the next begins, so a unit split over two images still reads as one run.
    for (const Image& image : images) samples.insert(samples.end(), image.begin() + 44, image.end());
    return voice.runs(samples);
  }

  std::string units(const std::string& phonemes, bool noPunctuationPauses = false) {
    std::string joined;
    for (const std::string& unit : synthUnits(phonemes, noPunctuationPauses)) joined += (joined.empty() ? "" : " ") + unit;
    return joined;
  }

  void expectCases(const std::vector<SpeakCase>& cases) {
    for (const SpeakCase& c : cases) {
      EXPECT_EQ(units(c.phonemes), c.units) << c.phonemes;
      EXPECT_EQ(heard(c.phonemes), c.heard) << c.phonemes;
    }
  }

  // Shows the split into images that heard() hides. A sample is one byte, so bytes after the
  // header are samples.
  std::vector<std::size_t> imageLengths() const {
    std::vector<std::size_t> lengths;
    for (const Image& image : images) lengths.push_back(image.size() - 44);
    return lengths;
  }

  DiphoneVoice voice;  // before SetUp, so the modules start on the fixture's settings
  std::vector<Image> images;
};

// Cut and factor combine in that order: in "[ka~y]" the 1000 samples of $KACIRC lose 400 and the
// remaining 600 are multiplied by 0.6, giving 360. A stressed piece skips the cut but not the
// factor, so $PA in "[pAy]" keeps 1000 * 0.6 = 600.
TEST_F(DiphoneSynth, SplitsChunksIntoPieces) {
  for (const char* key : {"$A", "$S", "$PA", "$T", "$RA", "$NHA", "$AY", "$MACIRC", "$KACIRC", "$AYTIL", "$CA", "$RR"})
    voice.entry(key, 1000);
  voice.clip("_115", 200);
  start();
  // C = 400: a key of more than two characters loses 400 samples unless its piece is stressed.
  expectCases({
      {"[as]", "$A $S", "$A:700 $S:1000"},  // a final s: the rest with factor 0.7
      {"[pas]", "$PA $S", "$PA:600 $S:1000"},
      {"[tra]", "$T $RA", "$T:1000 $RA:600"},  // a leading cluster
      {"[nha]", "$NHA", "$NHA:600"},
      {"[pAy]", "$PA $AY", "$PA:600 $AY:1000"},  // semivowel: factor 0.6, stressed: whole
      {"[ /_s]", "_115", "_115:200"},
      {"[mA^ ra]", "$MACIRC $RA", "$MACIRC:1000 $RA:600"},  // the next piece is shortened again
      {"[ma^ ra]", "$MACIRC $RA", "$MACIRC:600 $RA:600"},
      {"[ka~y]", "$KACIRC $AYTIL", "$KACIRC:360 $AYTIL:600"},  // nasal mark before a semivowel
      {"[a~y]", "$AYTIL", "$AYTIL:600"},
      {"[carr]", "$CA $RR", "$CA:600 $RR:600"},
  });
}

// A missing key is tried as smaller keys. What is still missing becomes a burst of 300 samples if
// its name has two characters, and nothing if it is longer, as with -$ZCIRC. Pieces found on the
// way play with factor 0.9: $P gives 900, while $NN, three characters long, is cut first: (1000 -
// 400) * 0.9 = 540.
TEST_F(DiphoneSynth, FallsBackForMissingKeys) {
  for (const char* key : {"$P", "$ACIRC", "$I", "$NN"}) voice.entry(key, 1000);
  start();
  expectCases({
      {"[pa^]", "$P $ACIRC", "$P:900 $ACIRC:600"},   // $PACIRC
      {"[a~]", "$ACIRC $NN", "$ACIRC:900 $NN:540"},  // $ATIL: circumflex unshortened, then $nn
      {"[i~]", "$I $NN", "$I:900 $NN:540"},          // $ITIL
      {"[q]", "#", "#:300"},                         // $Q: a noise burst
      {"[vo]", "# #", "#:600"},                      // $VO: $V and $O, both missing
      {"[ /_%]", "-_37", ""},                        // a missing clip of three characters: nothing
      {std::string("[ /_\x05]"), "#", "#:300"},       // _5
      {"[xyz^]", "# # -$ZCIRC", "#:600"},           // $XYZCIRC: $XY ($X, $Y), then $ZCIRC
      {"[~y]", "-$CIRC $NN #", "$NN:540 #:300"},    // a nasal mark without its vowel
  });
}

// The minimum limits what the cut may take but never lengthens an entry: 1200 - 400 = 800 is
// raised to 1000, yet an entry of 800 stays 800. An entry shorter than the cut vanishes when the
// minimum is 0, a negative minimum acts like 0, and a negative cut takes nothing.
TEST_F(DiphoneSynth, ShortensByCutAndMinimum) {
  voice.entry("$PE", 1500);
  voice.entry("$PI", 1200);
  voice.entry("$PO", 800);
  voice.entry("$PU", 300);
  start();
  struct Case {
    int cut, minimum;
    const char* phonemes;
    const char* heard;
  };
  for (const Case& c : std::vector<Case>{{400, 1000, "[pe]", "$PE:1100"},
                                         {400, 1000, "[pi]", "$PI:1000"},
                                         {400, 1000, "[po]", "$PO:800"},  // shorter than the minimum: whole
                                         {400, 0, "[pu]", ""},
                                         {2000, -50, "[pe]", ""},
                                         {-100, 0, "[pe]", "$PE:1500"}}) {
    synthSetTiming(c.cut, c.minimum, 0);
    EXPECT_EQ(heard(c.phonemes), c.heard) << c.cut << " " << c.minimum << " " << c.phonemes;
  }
}

// A vowel-like wave of 100 samples a period, loud, cut wherever the timing or a factor says:
// the shortened entry ends next to silence, so the join after it does not click.
TEST_F(DiphoneSynth, ShortenedEntryEndsNextToSilence) {
  // The wave swings 90 around 128, so it stays between 38 and 218 and can't contain the marker
  // value 250 used below.
  std::vector<std::uint8_t> wave(1500);
  for (std::size_t i = 0; i < wave.size(); ++i)
    wave[i] = static_cast<std::uint8_t>(128 + std::lround(90 * std::sin(2 * 3.14159265358979 * i / 100.0 + 0.7)));
  voice.entry("$PA", wave);
  voice.entry("$AY", std::vector<std::uint8_t>(100, 250));  // marks where the entry before it ends
  start();
  for (int cut : {137, 250, 400, 613, 900}) {
    synthSetTiming(cut, 0, 0);
    for (const char* phonemes : {"[pa ay]", "[pAy]"}) {  // cut, and a factor of 0.6
      images.clear();
      synthSpeak(phonemes, false);
      ASSERT_EQ(images.size(), 1u);
      const Image samples(images.front().begin() + 44, images.front().end());
      // If no marker sample was played, find returns the end, and kept is still the length of the
      // shortened $PA.
      const std::size_t kept = static_cast<std::size_t>(std::find(samples.begin(), samples.end(), 250) - samples.begin());
      ASSERT_GT(kept, 0u);
      ASSERT_LT(kept, wave.size());
      EXPECT_LE(std::abs(samples[kept - 1] - 128), 3) << cut << " " << phonemes << ": ends at " << kept;
      EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + static_cast<long>(kept), wave.begin()))
          << "the entry's own samples, only ended elsewhere";
    }
  }
}

TEST_F(DiphoneSynth, WordPausesAreTheSamplesAsked) {
  voice.entry("$PA", 1000);
  voice.entry("$A", 500);
  start();
  struct Case {
    int wordPause;
    const char* phonemes;
    const char* heard;
  };
  for (const Case& c : std::vector<Case>{{100, "[pa][pa]", "$PA:1000 silence:100 $PA:1000"},
                                         {150, "[pa][pa]", "$PA:1000 silence:150 $PA:1000"},
                                         {1, "[pa][pa]", "$PA:1000 silence:1 $PA:1000"},
                                         {4000, "[pa][pa]", "$PA:1000 silence:4000 $PA:1000"},
                                         {99, "[pa][pa]", "$PA:1000 silence:99 $PA:1000"},
                                         {0, "[pa][pa]", "$PA:2000"},
                                         {-300, "[pa][pa]", "$PA:2000"},
                                         {100, "[pa pa]", "$PA:2000"},  // a blank ends a chunk without a pause
                                         {100, "[pa]", "$PA:1000"},     // none after the last chunk
                                         // a "/" ends a chunk that has grown beyond 8 characters
                                         {100, "[pa/pa/pa/pa/pa/pa]", "$A:500 silence:100 $PA:1000"}}) {
    synthSetTiming(0, 0, c.wordPause);
    EXPECT_EQ(heard(c.phonemes), c.heard) << c.wordPause << " " << c.phonemes;
  }
  // The fifth "pa" takes the chunk to ten characters, so the next "/" ends it and the sixth "pa"
  // is a chunk of its own. No entry has the nine-character key, and being longer than two
  // characters it makes no noise; only its final $A is heard before the pause.
  EXPECT_EQ(units("[pa/pa/pa/pa/pa/pa]"), "-$PAPAPAPAP $A $PA");
}

// The punctuation pauses don't scale with the word pause, but they add up with it: 100 + 8000 +
// 100 gives the 8200 between the two words. With noPunctuationPauses the comma is spoken as the
// clip named after its character code, 44.
TEST_F(DiphoneSynth, PunctuationPauses) {
  voice.entry("$PA", 1000);
  voice.clip("_44", 200);
  start();
  synthSetTiming(0, 0, 100);
  EXPECT_EQ(heard("[ /_,]"), "silence:4000");
  EXPECT_EQ(heard("[ /_.]"), "silence:8000");
  EXPECT_EQ(heard("[ /_;]"), "silence:6000");
  EXPECT_EQ(heard("[ /_:]"), "silence:8000");
  EXPECT_EQ(units("[ /_,]"), "");
  EXPECT_EQ(heard("[pa][ /_.][pa]"), "$PA:1000 silence:8200 $PA:1000");
  EXPECT_EQ(heard("[ /_,]", true), "_44:200");
  EXPECT_EQ(units("[ /_,]", true), "_44");
}

// An image holds at most 64000 bytes, header included. After $B the write offset is 63800: 199
// more samples still join it, while 200 would reach 64000 exactly, so $B is played first and the
// new entry starts an image of its own. The two-character keys keep the cut of 400 out of these
// sums.
TEST_F(DiphoneSynth, PlaysTheBufferWhenItIsFull) {
  voice.entry("$B", 63756);  // fills the buffer up to write offset 63 800
  voice.entry("$C", 199);
  voice.entry("$D", 200);
  voice.entry("$E", 300);
  start();
  struct Case {
    const char* phonemes;
    std::vector<std::size_t> images;
  };
  for (const Case& c : std::vector<Case>{{"[b c]", {63955}}, {"[b d]", {63756, 200}}, {"[b e]", {63756, 300}}}) {
    heard(c.phonemes);
    EXPECT_EQ(imageLengths(), c.images) << c.phonemes;
  }
  const Image& image = images.back();
  EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(image.begin() + 8, image.begin() + 12), "WAVE");
  EXPECT_EQ(readLittleEndian(image, 24, 4), 11025u);
  EXPECT_EQ(readLittleEndian(image, 22, 2), 1u);
  EXPECT_EQ(readLittleEndian(image, 34, 2), 8u);
  EXPECT_EQ(readLittleEndian(image, 40, 4), 300u);
  heard("");
  EXPECT_TRUE(images.empty());  // an empty buffer plays nothing
}

TEST_F(DiphoneSynth, OversizedEntriesAndClipsArePlayedWhole) {
  voice.entry("$B", 65000);
  voice.clip("_98", 70000);
  start();
  EXPECT_EQ(heard("[b]"), "$B:65000");
  // A sound too long for one image is split at 64000 - 44 = 63956 samples, and the remainder, 1044
  // here, follows in a second image.
  EXPECT_EQ(imageLengths(), (std::vector<std::size_t>{63956, 1044}));
  EXPECT_EQ(heard("[ /_b]"), "_98:70000");
  EXPECT_EQ(imageLengths(), (std::vector<std::size_t>{63956, 6044}));
}

TEST_F(DiphoneSynth, ClipsAreFoundAfterOtherChunks) {
  // The length is given explicitly because the bytes contain zeros, at which a plain C string
  // would end.
  const std::string format("\x01\x00\x01\x00\x11\x2B\x00\x00\x11\x2B\x00\x00\x01\x00\x08\x00", 16);
  voice.clip("_37", 150);
  // Writes the file directly, without voice.clip, so its byte value gets no name and heard()
  // reports it as "?".
  auto write = [&](const char* name, const std::string& bytes) { voice.folder.write(std::string("c/letras/") + name + ".wav", bytes); };
  write("_98", DiphoneVoice::riff({{"fmt ", format}, {"LIST", "INFOISFT"}, {"data", std::string(120, '\x05')}}));
  write("_99", DiphoneVoice::riff({{"fmt ", format}}));
  write("_97", "RIFX" + DiphoneVoice::riff({{"fmt ", format}, {"data", "abc"}}).substr(4));
  // Keeps the 44 header bytes and 100 samples of a chunk that still announces 5000.
  write("_96", DiphoneVoice::riff({{"fmt ", format}, {"data", std::string(5000, '\x06')}}).substr(0, 44 + 100));
  write("_95", DiphoneVoice::riff({{"fmt ", format}, {"data", ""}}));
  write("_94", "riff" + DiphoneVoice::riff({{"FMT ", format}, {"DATA", std::string(10, '\x07')}}).substr(4));
  start();
  EXPECT_EQ(units("[ /_%]"), "_37");
  EXPECT_EQ(heard("[ /_%]"), "_37:150");
  EXPECT_EQ(units("[ /_b]"), "_98");
  EXPECT_EQ(heard("[ /_b]"), "?:120");
  EXPECT_EQ(units("[ /_c]"), "-_99");  // no data chunk
  EXPECT_EQ(units("[ /_a]"), "-_97");  // not a RIFF file
  EXPECT_EQ(heard("[ /_`]"), "?:100");  // a data chunk longer than the file: what is there
  EXPECT_EQ(units("[ /__]"), "-_95");  // an empty data chunk
  EXPECT_EQ(units("[ /_^]"), "_94");   // chunk names in any case
}

TEST_F(DiphoneSynth, IndexEntriesPastTheSampleFile) {
  // The index is built by hand because writeDatabase would write only matching positions and
  // lengths. Records are 15 bytes, so index[3 * 15] is the name length that opens the fourth one,
  // $D.
  std::string index = DiphoneVoice::indexRecord("$A", 1000, 0) +        // only 600 samples exist
                      DiphoneVoice::indexRecord("$B", 500, 5000) +      // wholly past the end
                      DiphoneVoice::indexRecord("$C", 500, 0xFFFFFF00u) +
                      DiphoneVoice::indexRecord("$D", 500, 0);
  index[3 * 15] = static_cast<char>(200);  // a damaged name length: that entry is lost
  index += "$E";                            // a torn last record is not an entry
  voice.folder.write("c/difones/DIFONES2.IND", index);
  voice.folder.write("c/difones/DIFONES2.DIF", std::string(600, '\x01'));
  ASSERT_EQ(synthInit(), 0);
  // $B and $C count as found although no sample of theirs exists, so they are silent; $D and $E
  // are unknown and give a burst each, 600 samples together. $A plays the 600 samples that are
  // there.
  EXPECT_EQ(units("[a b c d e]"), "$A $B $C # #");
  EXPECT_EQ(heard("[a b c d e]"), "?:600 #:600");
}

TEST_F(DiphoneSynth, GarbageDataNeverBreaksSpeech) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated. Nothing is
  // expected of the output: the test passes when the calls return. The 7 bytes after 400 records
  // leave a torn last one.
  std::mt19937 random(11);
  auto garbage = [&](std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(random());
    return bytes;
  };
  voice.folder.write("c/difones/DIFONES2.IND", garbage(15 * 400 + 7));
  voice.folder.write("c/difones/DIFONES2.DIF", garbage(3000));
  voice.folder.write("c/letras/_98.wav", "RIFF" + garbage(2000));
  ASSERT_EQ(synthInit(), 0);
  for (int i = 0; i < 50; ++i) {
    std::string phonemes = "[" + garbage(200) + "]";
    synthSpeak(phonemes, i % 2 == 0);
    synthUnits(phonemes, false);
  }
  synthSpeak("[ /_b]", false);
}

TEST_F(DiphoneSynth, SoundGoesToTheDevice) {
  voice.entry("$PA", 1000);
  voice.entry("$S", 400);
  start();
  platform::testing::startAudioRecording();
  heard("[pas]");
  platform::testing::stopAudioRecording();
  Image queued;
  for (const auto& event : platform::testing::audioEvents(platform::testing::AudioCall::Buffer))
    queued.insert(queued.end(), event.bytes.begin(), event.bytes.end());
  ASSERT_EQ(images.size(), 1u);
  const Image played(images[0].begin() + 44, images[0].end());
  // Sizes are compared first, since the three-iterator std::equal below doesn't check where the
  // queued bytes end.
  ASSERT_EQ(queued.size(), played.size());
  // The player puts the last sample of a sound on the centre line; the rest is ours.
  EXPECT_TRUE(std::equal(played.begin(), played.end() - 1, queued.begin()));
  EXPECT_EQ(voice.runs(played), "$PA:600 $S:400");
}

// The observer still receives all three images in full, while the device gets fewer bytes than one
// image holds. So the waiting key cuts off the playing of each part, not the preparation of the
// text after it. 63000 samples leave no room for a second $B in the same image.
TEST_F(DiphoneSynth, PendingKeyStopsEachPartAndTheTextGoesOn) {
  voice.entry("$B", 63000);  // one image each
  start();
  console::testing::useInProcessKeys();
  console::testing::typeKeys("x");
  platform::testing::startAudioRecording();
  heard("[b b b]");
  platform::testing::stopAudioRecording();
  EXPECT_EQ(imageLengths(), (std::vector<std::size_t>{63000, 63000, 63000}));
  std::size_t played = 0;
  for (const auto& event : platform::testing::audioEvents(platform::testing::AudioCall::Buffer)) played += event.bytes.size();
  EXPECT_LT(played, 63000u);
}

// A fresh DiphoneVoice is complete, though without entries, and each case spoils one thing before
// synthInit. Code 1 stands for folders, index or samples that can't be found, code 2 for missing
// rules or exceptions. The database name is the same after a failure.
TEST(DiphoneSynthInit, ResultCodes) {
  struct Case {
    const char* what;
    void (*spoil)(DiphoneVoice&);
    int code;
  };
  const std::vector<Case> cases = {
      {"complete", [](DiphoneVoice&) {}, 0},
      {"no dirLetras", [](DiphoneVoice& v) { v.folder.write("config/Korali/Korali.ini", "[TRADUTOR]\r\nDIRDIFONES=c:\\difones\r\n"); }, 1},
      {"no letters folder", [](DiphoneVoice& v) { std::filesystem::remove_all(v.folder.file("c/letras")); }, 1},
      {"no diphone folder setting, none at the default",
       [](DiphoneVoice& v) { v.folder.write("config/Korali/Korali.ini", "[TRADUTOR]\r\ndirLetras=c:\\letras\r\n"); }, 1},
      {"the default diphone folder",
       [](DiphoneVoice& v) {
         v.folder.write("config/Korali/Korali.ini", "[TRADUTOR]\r\ndirLetras=c:\\letras\r\n");
         // rename does not create the parent folder of its target.
         std::filesystem::create_directories(v.folder.file("c/lumira/som"));
         std::filesystem::rename(v.folder.file("c/difones"), v.folder.file("c/lumira/som/difones"));
       },
       0},
      {"no index", [](DiphoneVoice& v) { std::filesystem::remove(v.folder.file("c/difones/DIFONES2.IND")); }, 1},
      {"no samples", [](DiphoneVoice& v) { std::filesystem::remove(v.folder.file("c/difones/DIFONES2.DIF")); }, 1},
      {"no rules", [](DiphoneVoice& v) { std::filesystem::remove(v.folder.file("c/difones/regras.rgr")); }, 2},
      {"no exceptions", [](DiphoneVoice& v) { std::filesystem::remove(v.folder.file("c/difones/portug.exc")); }, 2},
  };
  for (const Case& c : cases) {
    DiphoneVoice voice;
    c.spoil(voice);
    EXPECT_EQ(synthInit(), c.code) << c.what;
    EXPECT_EQ(diphoneDatabaseName(), "DIFONES2");
    synthFinish();
    synthSpeak("[pa]", false);  // released: nothing to play, nothing breaks
  }
}

struct ToolRun {
  int status = -1;
  std::string output;  // standard output, then standard error
};

// The tool reads the file as its standard input. Errors are appended to the output, so one string
// serves for both checks.
ToolRun runPhonemesTool(const std::string& inputFile) {
  const testing::ProgramRun run =
      testing::runProgram(testing::buildProgram("korali-phonemes"), {}, testing::readFileAt(inputFile));
  return {run.exitCode, run.output + run.errors};
}

TEST(DiphonePhonemesTool, PrintsPhonemesAndUnits) {
  DiphoneVoice voice;
  voice.entry("$PA", 100);
  voice.entry("$S", 100);
  // The tool is a process of its own and sees only what is on disk; no start() writes the database
  // here.
  voice.writeDatabase();
  // One line for each path: a word with its diphones, a word without vowels that is spelled by
  // letter clips (b, c, d are 98 to 100), a missing syllable, and an accented letter in UTF-8
  // before a CRLF ending.
  voice.folder.write("input.txt", "pas\nbcd\nvo\n\xC3\xA9\r\n");
  ToolRun run = runPhonemesTool(voice.folder.file("input.txt"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            "[p/a/s]\t$PA $S\n"
            "[ /_b][ /_c][ /_d]\t-_98 -_99 -_100\n"
            "[v/o]\t# #\n"
            "[e/ /_']\t# -_39\n");
  // Without its voice the tool says so and fails.
  std::filesystem::remove(voice.folder.file("c/difones/regras.rgr"));
  run = runPhonemesTool(voice.folder.file("input.txt"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("código 2"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace korali
