// The detector's console window under Wine, as a person meets it on a virtual display of the
// test's own with a Brazilian (ABNT2) keyboard: the window comes up, shows what the headless
// console shows for the same Wi-Fi fixture, keys typed on the X display advance the report and
// arrive as the letters they are, and the window closes with exit code 0. The window's own text
// is read by window_text.exe of the Windows build; its X window is found by the class Wine gives
// it (the program's file name) and typed into with xdotool, through the X server's keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/console/XvfbServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"
#include "tests/windows/WineTesting.h"

namespace korali::testing {
namespace {

constexpr int kColumns = 80, kRows = 25;

// What an 80 x 25 screen shows once `output` (UTF-8, LF line ends) was written on it from the
// top: its last 25 rows, each without trailing blanks and ending in '\n', as window_text prints
// them. A full row wraps only when another character follows.
std::string screenShowing(const std::string& output) {
  std::vector<std::string> rows{""};
  int width = 0;
  for (std::size_t at = 0; at < output.size();) {
    std::size_t next = at + 1;
    while (next < output.size() && (static_cast<unsigned char>(output[next]) & 0xC0) == 0x80) ++next;
    if (output[at] == '\n') {
      rows.emplace_back();
      width = 0;
    } else {
      if (width == kColumns) {
        rows.emplace_back();
        width = 0;
      }
      rows.back().append(output, at, next - at);
      ++width;
    }
    at = next;
  }
  std::string screen;
  const std::size_t first = rows.size() > kRows ? rows.size() - kRows : 0;
  for (std::size_t r = first; r < first + kRows; ++r) {
    std::string row = r < rows.size() ? rows[r] : "";
    row.erase(row.find_last_not_of(' ') + 1);
    screen += row + "\n";
  }
  return screen;
}

class GdiWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(folder.created());
    // Its dead keys are how accents are typed; every key below is on it, so xdotool never
    // remaps a key code, which Wine could read after the next remapping.
    ASSERT_EQ(runProgram("setxkbmap", {"-display", server.display(), "br", "abnt2"}).exitCode, 0);
  }

  // Starts the Windows detector with its console window on the display, the fixture's Wi-Fi and
  // the null sound device, without settings of its own.
  void start(const std::string& fixtureText) {
    fixture = folder.write("wifi.txt", fixtureText);
    title = expectedTitle();
    program.silenceErrors();
    ASSERT_TRUE(program.start("wine", {"wine", windowsProgram("korali-wifi")},
                              {"DISPLAY=" + server.display(), "KORALI_CONSOLE=gdi", "KORALI_WLAN=file:" + fixture,
                               "KORALI_AUDIO=null", "KORALI_APPDATA=" + folder.file("windows")}));
  }

  // The Linux detector on the headless console, the same fixture, `keys` typed: what its screen
  // shows at its wait for the next key (where it ends, its input used up).
  std::string headlessScreen(const std::string& keys) const {
    const ProgramRun run =
        runProgram(buildProgram("korali-wifi"), {}, keys,
                   {"KORALI_CONSOLE=headless", "KORALI_WLAN=file:" + fixture, "KORALI_AUDIO=null",
                    "XDG_CONFIG_HOME=" + folder.file("linux")});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return screenShowing(run.output);
  }

  // Waits until the window waits for a key (its caret shown) with `screen` in its cells.
  void expectWaitingWith(const std::string& screen, const std::string& step) {
    const ProgramRun seen =
        runProgram("wine", {windowsProgram("window_text"), "45"}, screen, {"DISPLAY=" + server.display()});
    ASSERT_EQ(seen.exitCode, 0) << step << ": the window never waited showing\n"
                                << screen << "what it showed last:\n"
                                << programText(seen.output);
    EXPECT_NE(programText(seen.output).find("title: " + title + "\ncaret"), std::string::npos)
        << "titled with its path";
  }

  // The program's Windows path, cut as every title is to 79 characters (the build may stand in a
  // long folder).
  static std::string expectedTitle() { return windowsPath(windowsProgram("korali-wifi")).substr(0, 79); }

  // xdotool's commands on the window, found by its X class (Wine names it after the program's
  // file) and given the focus first; keys are typed through the X test extension, as a keyboard
  // types them.
  void onWindow(const std::vector<std::string>& commands) const {
    std::vector<std::string> line{"20",      "xdotool", "search",      "--sync", "--onlyvisible",
                                  "--class", "^korali-wifi\\.exe$", "windowfocus", "--sync"};
    line.insert(line.end(), commands.begin(), commands.end());
    const ProgramRun run = runProgram("timeout", line, "", {"DISPLAY=" + server.display()});
    ASSERT_EQ(run.exitCode, 0) << "xdotool: " << run.errors;
  }

  void expectEndsWithinWithSuccess() {
    EXPECT_EQ(program.waitExit(std::chrono::seconds(30)), 0) << "the program did not end by itself, or failed";
  }

  static std::string windowsProgram(const std::string& name) {
    return environmentValue("KORALI_WINDOWS_BIN_DIR").value_or(".") + "/" + name + ".exe";
  }

  const XvfbServer server{"1024x768"};
  TempFolder folder{"gdi"};
  std::string fixture;
  std::string title;
  ChildProcess program;
};

// Every wait of the example's report, from the first network to the end, each left with Enter.
TEST_F(GdiWindow, ShowsTheReportAsTheHeadlessConsoleAndEnterAdvancesItToTheEnd) {
  start(readFileAt(environmentValue("KORALI_SOURCE_DIR").value_or(".") + "/examples/wifi-fixture.txt"));
  std::string keys;
  for (int wait = 0;; ++wait) {
    ASSERT_LT(wait, 10) << "the report never ended";
    const std::string screen = headlessScreen(keys);
    ASSERT_NO_FATAL_FAILURE(expectWaitingWith(screen, "wait " + std::to_string(wait)));
    onWindow({"key", "Return"});
    keys += "\n";
    if (screen.find("Fim da varredura de redes") != std::string::npos) break;
  }
  expectEndsWithinWithSuccess();
}

// The key of a network with accents typed with C at its wait: the network accepts it only as it
// is written in the fixture, so a letter that arrived as another one is told "Senha incorreta".
// The key prompt fills its row to the last column.
TEST_F(GdiWindow, AKeyTypedWithAccentsJoinsTheNetworkAndAltF4Closes) {
  start(
      "[interface]\n"
      "guid = {0E3AC8A2-54D9-4E8B-9C51-9A3B7F2E1C40}\n"
      "description = Adaptador de teste\n"
      "[network]\n"
      "ssid = Café da Esquina do Seu Joaquim\n"
      "quality = 60\n"
      "secure = yes\n"
      "auth = 7\n"
      "cipher = 4\n"
      "key = pão de ló\n");
  ASSERT_NO_FATAL_FAILURE(expectWaitingWith(headlessScreen(""), "the network"));
  onWindow({"key", "c"});
  ASSERT_NO_FATAL_FAILURE(expectWaitingWith(headlessScreen("c"), "the key prompt"));
  onWindow({"key", "p", "dead_tilde", "a", "o", "space", "d", "e", "space", "l", "dead_acute", "o", "Return"});
  const std::string joined = headlessScreen("cpão de ló\n");
  EXPECT_NE(joined.find("Conectado à rede Café da Esquina do Seu Joaquim"), std::string::npos) << joined;
  ASSERT_NO_FATAL_FAILURE(expectWaitingWith(joined, "joined"));
  onWindow({"key", "alt+F4"});
  expectEndsWithinWithSuccess();
}

}  // namespace
}  // namespace korali::testing
