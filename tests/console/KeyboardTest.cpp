/*
 * Checks what the console's keyboard handling puts in the key queue, fed in two ways: key scripts
 * given to keysAfter, and single messages posted and then run with pumpMessages. Braille chords
 * use posted messages because their meaning depends on which keys are down together and when they
 * come up. keysAfter compares against the whole queue, so cases that must start empty call
 * resetConsole first. Mode changes are also followed through the tones they start, read back from
 * the audio recording.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/Tones.h"
#include "platform/audio/AudioTesting.h"
#include "platform/console/KeyEvents.h"
#include "platform/console/VirtualKeys.h"
#include "tests/console/ConsoleFixture.h"

namespace korali::console {
namespace {

using namespace platform;

class KeyboardTest : public ConsoleTest {
 protected:
  // Presses the keys in order, then releases them in the order given.
  static void chord(std::initializer_list<std::uint8_t> down, std::initializer_list<std::uint8_t> up) {
    // Every press is posted before the first release, so the keys are held together; pressing and
    // releasing them one at a time would make separate chords.
    for (std::uint8_t key : down) testing::post(kWmKeyDown, key);
    for (std::uint8_t key : up) testing::post(kWmKeyUp, key);
  }
  static void chord(std::initializer_list<std::uint8_t> keys) { chord(keys, keys); }

  // The tones started since recording began, by frequency.
  static std::vector<int> tones() {
    std::vector<int> out;
    // The recording holds wave bytes and no frequency, so each started loop is compared with a
    // freshly built image for the four known tones. A sound that matches none is kept as -1, which
    // makes an unexpected tone fail the comparison instead of vanishing from it.
    for (const auto& event : platform::testing::audioEvents(platform::testing::AudioCall::LoopStart)) {
      int found = -1;
      for (int hertz : {100, 400, 800, 1600}) {
        if (event.bytes == buildToneImage(static_cast<std::uint16_t>(hertz))) found = hertz;
      }
      out.push_back(found);
    }
    return out;
  }

  // The mode is taken from the settings when the window opens, so the settings have to be written
  // first.
  void openWithBrailleMode(int mode) {
    writeSettings("[BRAILLE]\nMODO=" + std::to_string(mode) + "\n");
    ensureConsoleWindow();
  }
};

TEST_F(KeyboardTest, KeysAndTheirCodes) {
  struct Case {
    const char* script;
    std::string queued;
  };
  // A special key is queued as two bytes, 0 and then its code, while characters take one byte. The
  // last character of the {Esc} script is two bytes of UTF-8 (C3 A9) and is queued as the single
  // byte E9.
  const Case cases[] = {
      {"{Insert}", bytes({0, 82})},
      {"{Ctrl+Insert}", bytes({0, 255})},
      {"{Shift+Insert}", bytes({0, 254})},
      {"{Ctrl+Shift+Insert}", bytes({0, 255})},
      {"{F1}{F5}{F12}", bytes({0, 59, 0, 63, 0, 70})},
      {"{Ctrl+F5}", bytes({0, 98})},
      {"{Delete}{Ctrl+Delete}", bytes({0, 83, 0, 83})},
      {"{Home}{End}{PgUp}{PgDn}", bytes({0, 71, 0, 79, 0, 73, 0, 81})},
      {"{Ctrl+PgUp}{Ctrl+Home}", bytes({0, 132, 0, 119})},
      {"{Up}{Down}{Left}{Right}", bytes({0, 72, 0, 80, 0, 75, 0, 77})},
      {"{Enter}{Ctrl+Enter}", bytes({13, 10})},
      {"{BS}{Ctrl+BS}", bytes({8, 127})},
      {"{Esc}a\xc3\xa9", bytes({27, 'a', 0xE9})},
      {"{F10}", ""},                        // a system key: left to the system
      {"{Alt+X}", ""},                      // likewise
      {"{Alt+Left}{Alt+Right}", bytes({0, 75, 0, 77})},
      {"{Ctrl+Alt+A}{Ctrl+Alt+Z}", bytes({0, 30, 0, 44})},
      {"{Ctrl+Alt+0}{Ctrl+Alt+1}{Ctrl+Alt+9}", bytes({0, 129, 0, 120, 0, 128})},
      {"{Ctrl+Alt+F5}", bytes({0, 98})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    testing::resetConsole();
    EXPECT_EQ(keysAfter(c.script), c.queued);
  }
}

TEST_F(KeyboardTest, AFullQueueLosesKeysAndAPairNeedsTwoPlaces) {
  struct Case {
    int before;
    const char* script;
    std::string added;
  };
  // The queue holds 64 bytes. With 62 in it a pair just fits; with 63 the pair is dropped whole,
  // never split, so the following b can still take the last place.
  const Case cases[] = {
      {62, "{F5}", bytes({0, 63})},
      {63, "{F5}b", "b"},  // the special key is lost, the character taken
      {63, "{Ctrl+Alt+A}", ""},
      {64, "b{F5}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    testing::resetConsole();
    const std::string filler(static_cast<std::size_t>(c.before), 'x');
    // Makes sure the queue really holds the filler before the case runs. Nothing is read out in
    // between, so the next result is the filler plus whatever was accepted.
    ASSERT_EQ(keysAfter(filler), filler);
    EXPECT_EQ(keysAfter(c.script), filler + c.added);
  }
}

TEST_F(KeyboardTest, ReadKeyTakesTheBytesInOrder) {
  testing::typeKeys("a{F5}");
  EXPECT_EQ(readKey(), 'a');
  EXPECT_EQ(readKey(), 0);
  EXPECT_EQ(readKey(), 63);
  EXPECT_FALSE(keyPressed());
}

TEST_F(KeyboardTest, MouseButtonsAndWheelAreKeys) {
  // The codes match keys of the table above: left click is Enter (13), right click Esc (27),
  // middle click F9 (F1 is 59, so 59 + 8 = 67), and the wheel gives Up (72) and Down (80).
  EXPECT_EQ(keysAfter("{LeftClick}{RightClick}{MiddleClick}{WheelUp}{WheelDown}"),
            bytes({13, 27, 0, 67, 0, 72, 0, 80}));
  testing::resetConsole();
  // A wheel message that carries 0 turns neither way and must queue nothing.
  testing::post(kWmMouseWheel, 0);
  pumpMessages();
  EXPECT_EQ(testing::queuedKeys(), "");
}

TEST_F(KeyboardTest, TheClickThatFocusesTheWindowIsIgnored) {
  ensureConsoleWindow();
  // The button has to read as down while the focus message is handled, so it is let go only after
  // pumpMessages. One click is then swallowed, and the second gives Enter.
  setAsyncKeyDown(kVkLButton, true);
  testing::post(kWmSetFocus);
  pumpMessages();
  setAsyncKeyDown(kVkLButton, false);
  EXPECT_EQ(keysAfter("{LeftClick}"), "");
  EXPECT_EQ(keysAfter("{LeftClick}"), "\r");

  // Losing the focus forgets it.
  testing::resetConsole();
  ensureConsoleWindow();
  setAsyncKeyDown(kVkRButton, true);
  testing::post(kWmSetFocus);
  testing::post(kWmKillFocus);
  pumpMessages();
  setAsyncKeyDown(kVkRButton, false);
  EXPECT_EQ(keysAfter("{RightClick}"), "\x1b");
}

TEST_F(KeyboardTest, BrailleModeOneChords) {
  openWithBrailleMode(1);
  // F, D and S are dots 1, 2 and 3, and J, K and L are dots 4, 5 and 6. F with D is therefore dots
  // 1-2, the letter b, and the two release orders must give the same result.
  chord({'F', 'D'}, {'D', 'F'});
  chord({'F', 'D'}, {'F', 'D'});
  chord({'F', kVkSpace});          // space with dots: the Ctrl code of the letter
  chord({kVkSpace});
  chord({'F', 'S', 'K', 'L'});     // dots 1-3-5-6
  chord({'K', 'L'});               // dots 5-6
  pumpMessages();
  EXPECT_EQ(testing::queuedKeys(), bytes({'b', 'b', 1, ' ', 'z', '$'}));
}

TEST_F(KeyboardTest, BrailleTypingTakesTheKeyboardLetters) {
  struct Case {
    int mode;
    const char* script;
    std::string queued;
  };
  const Case cases[] = {
      {0, "xF 1", "xF 1"},
      {1, "x", " "},          // released alone, a letter that is no chord key types a blank
      {1, "1.", "1."},
      {1, "{Ctrl+F}", "\x06"},  // Ctrl with a letter keeps its control code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The reset comes before the new settings so that the window opens again and takes this case's
    // mode.
    testing::resetConsole();
    openWithBrailleMode(c.mode);
    EXPECT_EQ(keysAfter(c.script), c.queued);
  }
}

TEST_F(KeyboardTest, BrailleModeTwoSigns) {
  const std::uint8_t S = 'S', J = 'J', K = 'K', L = 'L', F = 'F', D = 'D';
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint8_t>> chords;
    std::string queued;
  };
  // In the first case S, J, K, L is the number sign, after which a, b and c give 1, 2 and 3. In
  // the second, dot 5 queues ~ and ends number mode, so the next F is a and not 1. One capital
  // sign covers a single letter; two hold until the space chord.
  const Case cases[] = {
      {"number sign then a b c", {{S, J, K, L}, {F}, {F, D}, {F, J}}, "123"},
      {"j is 0, dot 5 ends numbers", {{S, J, K, L}, {D, J, K}, {K}, {F}}, "0~a"},
      {"capital sign", {{J, L}, {F}, {F}}, "Aa"},
      {"two capital signs lock until a space chord", {{J, L}, {J, L}, {F}, {F, D}, {kVkSpace}, {F}}, "AB a"},
      {"dot 3 and dots 1-5-6", {{S}, {F, K, L}}, ".@"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::resetConsole();
    openWithBrailleMode(2);
    for (const auto& keys : c.chords) {
      // The chord helper takes initializer lists, which a vector cannot become, so its two loops
      // are repeated here.
      for (std::uint8_t key : keys) testing::post(kWmKeyDown, key);
      for (std::uint8_t key : keys) testing::post(kWmKeyUp, key);
    }
    pumpMessages();
    EXPECT_EQ(testing::queuedKeys(), c.queued);
  }
}

TEST_F(KeyboardTest, ReleasingAKeyWithCtrlOrAnotherKeyEndsTheSigns) {
  openWithBrailleMode(2);
  chord({'S', 'J', 'K', 'L'});
  testing::post(kWmKeyDown, 'F');
  testing::post(kWmKeyDown, kVkControl);
  testing::post(kWmKeyUp, 'F');  // with Ctrl held: types nothing, and F is up
  testing::post(kWmKeyUp, kVkControl);
  chord({'J', 'D'});              // "i", not the 9 of number mode
  chord({'S', 'J', 'K', 'L'});
  // Enter ends number mode as well as queuing its own byte, so the F after it gives a and not 1.
  testing::typeKeys("{Enter}");  // neither a letter nor the space bar
  chord({'F'});
  pumpMessages();
  EXPECT_EQ(testing::queuedKeys(), "i\ra");
}

TEST_F(KeyboardTest, ModeSteppingAndItsTones) {
  ensureConsoleWindow();
  EXPECT_TRUE(tones().empty());  // mode 0 from the settings is silent
  keysAfter("{Ctrl+Alt+F11}");
  EXPECT_EQ(testing::brailleTypingMode(), 1);
  keysAfter("{Ctrl+Alt+F11}");
  EXPECT_EQ(testing::brailleTypingMode(), 2);
  keysAfter("{Ctrl+Alt+F11}");
  EXPECT_EQ(testing::brailleTypingMode(), 1);
  keysAfter("{Ctrl+Alt+F12}");
  EXPECT_EQ(testing::brailleTypingMode(), 0);
  keysAfter("{Ctrl+Alt+F12}");
  // Entering mode 1 sounds 800 and 1600, entering mode 2 sounds 800 and 400, and switching off
  // sounds 100. The steps 1, 2, 1, 0 make 2 + 2 + 2 + 1 = 7 tones; the second F12 finds the mode
  // already 0 and adds none.
  EXPECT_EQ(tones(), (std::vector<int>{800, 1600, 800, 400, 800, 1600, 100}));
  EXPECT_EQ(platform::testing::audioEvents(platform::testing::AudioCall::LoopStop).size(), 7u);
}

TEST_F(KeyboardTest, TheSettingsModeSoundsWhenTheWindowOpens) {
  openWithBrailleMode(2);
  EXPECT_EQ(testing::brailleTypingMode(), 2);
  EXPECT_EQ(tones(), (std::vector<int>{800, 400}));
}

TEST(ToneImageTest, SquareWaveOfJustUnderOneSecond) {
  const std::vector<std::uint8_t> image = buildToneImage(800);
  // 13 samples a period; period n starts at 44 + n * 11025 / 800, and period 796 is the
  // first that would not fit, so the data ends at 44 + 10969.
  const std::size_t end = 11013;
  ASSERT_EQ(image.size(), end);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "RIFF");
  // Sizes in a WAV header are little-endian: the data size at byte 40 leaves out the 44 header
  // bytes, and the RIFF size at byte 4 leaves out the first 8.
  EXPECT_EQ(image[40] | image[41] << 8 | image[42] << 16, static_cast<int>(end - 44));
  EXPECT_EQ(image[4] | image[5] << 8 | image[6] << 16, static_cast<int>(end - 8));
  EXPECT_EQ(image[24] | image[25] << 8, 11025);
  EXPECT_EQ(image[34], 8);
  // The first period: 6 low samples, 7 high ones, and the next period begins low.
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 44, image.begin() + 44 + 14),
            (std::vector<std::uint8_t>{96, 96, 96, 96, 96, 96, 160, 160, 160, 160, 160, 160, 160, 96}));
  // 128 is the middle of unsigned 8-bit samples, halfway between the low 96 and the high 160, so
  // the wave ends at rest.
  EXPECT_EQ(image.back(), 128);
  EXPECT_TRUE(buildToneImage(0).empty());
}

}  // namespace
}  // namespace korali::console
