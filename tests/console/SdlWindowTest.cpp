// The SDL window as a user meets it on an X display of their own: where it is placed and
// what the keys of a Brazilian (ABNT2) keyboard type into it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/console/ProbeRun.h"
#include "tests/console/XvfbServer.h"
#include "tests/support/TempFolder.h"

namespace {

using korali::testing::commandOutput;
using korali::testing::ProbeRun;
using korali::testing::XvfbServer;

// The probe's window on the X server, with default settings (there are none in the folder).
void open(ProbeRun& probe, const XvfbServer& server, const korali::testing::TempFolder& folder) {
  ASSERT_TRUE(server.running());
  ASSERT_TRUE(folder.created());
  ASSERT_TRUE(probe.spawn("DISPLAY=" + server.display() + " XDG_CONFIG_HOME=" + folder.path().string() +
                              " KORALI_CONSOLE=sdl KORALI_AUDIO=null",
                          "keys"));
  ASSERT_GT(probe.waitForWindow(), 0) << "the probe never opened its window";
}

TEST(SdlWindowTest, TheWholeWindowAndItsGridAreOnTheScreen) {
  for (auto [width, height] : {std::pair{800, 600}, std::pair{1024, 768}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(size);
    const XvfbServer server(size);
    const korali::testing::TempFolder folder("sdl-window");
    ProbeRun probe(folder);
    open(probe, server, folder);
    // xdotool's --shell form: X=, Y=, WIDTH=, HEIGHT= lines.
    std::istringstream shell(commandOutput("DISPLAY=" + server.display() + " xdotool getwindowgeometry --shell " +
                                           probe.xWindow(server.display())));
    int x = -1, y = -1, w = 0, h = 0;
    for (std::string line; std::getline(shell, line);) {
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string key = line.substr(0, equals);
      const int value = std::stoi(line.substr(equals + 1));
      if (key == "X") x = value;
      else if (key == "Y") y = value;
      else if (key == "WIDTH") w = value;
      else if (key == "HEIGHT") h = value;
    }
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + w, width);
    EXPECT_LE(y + h, height);
    EXPECT_LE(80 * probe.cellWidth(), w);
    EXPECT_LE(25 * probe.cellHeight(), h);
  }
}

// AltGr characters, the five dead keys with a vowel and with a blank, ç and Enter, as the
// X keyboard of the layout composes them.
TEST(SdlWindowTest, TheBrazilianKeyboardTypesItsCharacters) {
  const XvfbServer server("1024x768");
  ASSERT_TRUE(server.running());
  ASSERT_EQ(system(("setxkbmap -display " + server.display() + " br abnt2").c_str()), 0);
  const korali::testing::TempFolder folder("sdl-window");
  ProbeRun probe(folder);
  open(probe, server, folder);
  struct Key {
    const char* keys;  // xdotool's names
    const char* codes;
  };
  const Key cases[] = {
      {"dead_acute a dead_acute space", "225 39"},
      {"dead_tilde o dead_tilde space", "245 126"},
      {"dead_circumflex e dead_circumflex space", "234 94"},
      {"dead_grave a dead_grave space", "224 96"},
      {"dead_diaeresis u dead_diaeresis space", "252 34"},
      {"ccedilla shift+ccedilla", "231 199"},
      {"ISO_Level3_Shift+q ISO_Level3_Shift+w ISO_Level3_Shift+e", "47 63 176"},  // / ? °
      {"ISO_Level3_Shift+1 ISO_Level3_Shift+2 ISO_Level3_Shift+3", "185 178 179"},  // ¹ ² ³
      {"Return", "13"},
  };
  std::string keys, codes;
  for (const Key& k : cases) {
    keys += std::string(keys.empty() ? "" : " ") + k.keys;
    codes += std::string(codes.empty() ? "" : " ") + k.codes;
  }
  probe.typeOnX(server.display(), keys);
  std::size_t count = 0;
  std::istringstream words(codes);
  for (std::string word; words >> word;) ++count;
  EXPECT_EQ(probe.keys(count), codes);
}

}  // namespace
