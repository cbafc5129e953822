/*
 * Checks how the text of the settings file becomes display settings. Most tests write a settings
 * file into the fixture's private folder, read it back for a given work area in pixels and compare
 * the fields; the colour map parser is also tested directly on strings. The last two tests write
 * to the console as well, so the file must be in place before the first write opens the window.
 */
#include "console/DisplaySettings.h"

#include <gtest/gtest.h>

#include "tests/console/ConsoleFixture.h"

namespace korali::console {
namespace {

// Codes that are not listed keep their own number, so a case names just the entries that differ
// from the identity.
ColourMap mapWith(std::initializer_list<std::pair<int, int>> entries) {
  ColourMap map = identityColourMap();
  for (auto [code, index] : entries) map[code] = static_cast<std::uint8_t>(index);
  return map;
}

TEST(ColourMapTest, EntriesReplaceTheIdentityUntilAnElementDoesNotParse) {
  struct Case {
    const char* text;
    ColourMap expected;
  };
  // An element that does not parse still stores 0 in its place before the list ends: "4,x,3" sets
  // entry 1 to 0 and never reaches the 3. Elements beyond the sixteenth are ignored, and 300 keeps
  // its low eight bits, 44.
  const Case cases[] = {
      {"15,14", mapWith({{0, 15}, {1, 14}})},
      {"0,20", mapWith({{1, 20}})},
      {"4, 9,3", mapWith({{0, 4}, {1, 9}})},   // " 9" is cut to " 9," and ends the list
      {" 4,1", mapWith({{0, 4}})},             // a blank in front of the first element, too
      {"4,x,3", mapWith({{0, 4}, {1, 0}})},
      {"4,,3", mapWith({{0, 4}, {1, 0}})},
      {"", identityColourMap()},
      {"1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1", ColourMap{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"$F,0x0e", mapWith({{0, 15}, {1, 14}})},
      {"300", mapWith({{0, 300 & 255}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseColourMap(c.text), c.expected);
  }
}

class DisplaySettingsTest : public ConsoleTest {};

TEST_F(DisplaySettingsTest, DefaultsWithoutAFile) {
  const DisplaySettings s = readDisplaySettings(2048, 1468);
  EXPECT_EQ(s.colourMap, identityColourMap());
  EXPECT_FALSE(s.barCaret);
  EXPECT_FALSE(s.fastScrolling);
  EXPECT_EQ(s.textAttribute, 0x0F);
  EXPECT_EQ(s.brailleMode, 0);
  EXPECT_EQ(s.font.face, "Lucida Console");
  EXPECT_EQ(s.font.width, 25);  // 80 columns of 26 would be wider than the work area
  EXPECT_EQ(s.font.height, 56);
  EXPECT_EQ(s.font.weight, 700);
  EXPECT_FALSE(s.maximized);
}

// The default grid fills the work area and fits inside it, at every size from 800 x 600 up.
TEST_F(DisplaySettingsTest, TheDefaultGridFitsTheWorkArea) {
  for (auto [width, height] : {std::pair{800, 600}, std::pair{1024, 768}, std::pair{1280, 1024},
                               std::pair{1366, 768}, std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const DisplaySettings s = readDisplaySettings(width, height);
    EXPECT_LE(80 * s.font.width, width);
    // The width is the largest that fits: at 1366 pixels, 80 columns of 17 take 1360, while 18
    // would need 1440.
    EXPECT_GT(80 * (s.font.width + 1), width);
    EXPECT_LE(25 * s.font.height, height);
  }
}

// An empty value is not the same as a missing key: the face becomes empty and the weight 0, while
// width and height still come from the work area, as with 1024 / 80 giving 12.
TEST_F(DisplaySettingsTest, KeysPresentWithAnEmptyValue) {
  writeSettings(
      "[VIDEO]\nTABCORES=\nCURSORLEGADO=\nLENTO=\nCORFUNDO=\nCORLETRA=\nFONTE=\nLARGURALETRA=\n"
      "ALTURALETRA=\nPESOLETRA=\nCANTOTELA=\n[BRAILLE]\nMODO=\n");
  const DisplaySettings s = readDisplaySettings(1024, 734);
  EXPECT_EQ(s.colourMap, identityColourMap());
  EXPECT_EQ(s.textAttribute, 0x07);  // CORLETRA empty gives 7, not its default 15
  EXPECT_EQ(s.brailleMode, 0);
  EXPECT_EQ(s.font.face, "");
  EXPECT_EQ(s.font.width, 12);
  EXPECT_EQ(s.font.height, 28);
  EXPECT_EQ(s.font.weight, 0);
  EXPECT_FALSE(s.maximized);
  EXPECT_FALSE(s.barCaret);
}

TEST_F(DisplaySettingsTest, ValuesAreReadAsFarAsTheyParse) {
  // A number ends at the first character that does not fit, so 14x is 14, and $14 is hexadecimal
  // for 20. Background 1 and letter 14 combine to 1 * 16 + 14, or 0x1E.
  writeSettings(
      "[VIDEO]\nCURSORLEGADO=nao\nLENTO=sim\nCORFUNDO=1\nCORLETRA=14x\nFONTE=DejaVu Sans Mono\n"
      "LARGURALETRA=10\nALTURALETRA=$14\nPESOLETRA=400\n[BRAILLE]\nMODO=2\n");
  const DisplaySettings s = readDisplaySettings(1024, 734);
  EXPECT_TRUE(s.barCaret);
  EXPECT_TRUE(s.fastScrolling);
  EXPECT_EQ(s.textAttribute, 0x1E);
  EXPECT_EQ(s.brailleMode, 2);
  EXPECT_EQ(s.font.face, "DejaVu Sans Mono");
  EXPECT_EQ(s.font.width, 10);
  EXPECT_EQ(s.font.height, 20);
  EXPECT_EQ(s.font.weight, 400);
}

TEST_F(DisplaySettingsTest, CodesAboveFifteenAreCombinedAsTheyAre) {
  writeSettings("[VIDEO]\nCORFUNDO=17\nCORLETRA=18\n");
  // 17 * 16 | 18 is 0x112, of which the byte keeps 0x12.
  EXPECT_EQ(readDisplaySettings(1024, 734).textAttribute, static_cast<std::uint8_t>(17 * 16 | 18));
}

// The character's code is used, not its value as a number: S is 0x53, whose low two bits are 3,
// and 5 is 0x35, which gives 1.
TEST_F(DisplaySettingsTest, BrailleModeIsTheLowTwoBitsOfTheFirstCharacter) {
  const std::pair<const char*, int> cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"S", 3}, {"5", 1}};
  for (auto [value, mode] : cases) {
    SCOPED_TRACE(value);
    writeSettings(std::string("[BRAILLE]\nMODO=") + value + "\n");
    EXPECT_EQ(readDisplaySettings(1024, 734).brailleMode, mode);
  }
}

// The first letter decides, in either case. This holds for a value that is there: a missing or
// empty one does not maximize.
TEST_F(DisplaySettingsTest, CantotelaMaximizesUnlessItBeginsWithS) {
  const std::pair<const char*, bool> cases[] = {
      {"NAO", true}, {"nao", true}, {"0", true}, {"SIM", false}, {"S", false}, {"sim", false}};
  for (auto [value, maximized] : cases) {
    SCOPED_TRACE(value);
    writeSettings(std::string("[VIDEO]\nCANTOTELA=") + value + "\n");
    EXPECT_EQ(readDisplaySettings(1024, 734).maximized, maximized);
  }
}

TEST_F(DisplaySettingsTest, GarbageAndLongValuesGiveNoCrash) {
  writeSettings("[VIDEO]\nCORLETRA=" + std::string(100000, '9') + "\nTABCORES=" +
                std::string(5000, ',') + "\n\x01\xff\x00garbage\n");
  const DisplaySettings s = readDisplaySettings(1024, 734);
  // The text before the first comma is empty, so entry 0 is set to 0 and the list ends, which
  // equals the identity map.
  EXPECT_EQ(s.colourMap, mapWith({{0, 0}}));
  write("ok");  // the window opens with these settings
  EXPECT_EQ(testing::screenRow(0).substr(0, 2), "ok");
}

TEST_F(DisplaySettingsTest, WrittenCellsTakeTheTextAttribute) {
  // The empty letter colour counts as 7, so the attribute is 4 * 16 + 7, or 0x47.
  writeSettings("[VIDEO]\nCORFUNDO=4\nCORLETRA=\n");
  write("a");
  EXPECT_EQ(testing::cellAttribute(0, 0), 0x47);
  EXPECT_EQ(testing::cellAttribute(1, 0), 0x47);  // blanks too
}

}  // namespace
}  // namespace korali::console
