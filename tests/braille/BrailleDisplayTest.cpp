#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "braille/BrailleClient.h"
#include "platform/net/Tcp.h"
#include "platform/system/Text.h"
#include "tests/braille/BrailleFixture.h"
#include "tests/support/ChildProcess.h"

namespace korali {
namespace {

using namespace std::chrono_literals;

constexpr int kCells = 40;

std::string findBrltty() {
  for (const char* folder : {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/bin", "/usr/local/sbin"}) {
    const std::string path = std::string(folder) + "/brltty";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// The braille display, as BRLTTY's virtual driver sees it: a peer that announces its cells
// and then gets each text shown as a line: Visual "text".
class VirtualDisplay {
 public:
  bool connect(std::uint16_t port) {
    for (int i = 0; i < 200 && socket_ == platform::kNoSocket; ++i) {
      socket_ = platform::connectLoopback(port);
      if (socket_ == platform::kNoSocket) std::this_thread::sleep_for(50ms);
    }
    return socket_ != platform::kNoSocket && send("cells " + std::to_string(kCells));
  }
  ~VirtualDisplay() { platform::closeSocket(socket_); }

  // The driver takes one command per read: send the next only once this one has shown.
  bool send(const std::string& command) {
    const std::string line = command + "\n";
    return platform::sendOnce(socket_, line) == static_cast<long>(line.size());
  }

  // Waits (at most ten seconds) until the display shows text (UTF-8, padded with blanks).
  bool waitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (visualText(line) == text) return true;
      }
      if (platform::receiveSome(socket_, pending_, 200) == 0) return false;
    }
    return false;
  }

 private:
  // The quoted string of a Visual line; its escapes are \\, \" and \Xhh.
  static std::string visualText(const std::string& line) {
    constexpr std::string_view prefix = "Visual \"";
    if (line.rfind(prefix, 0) != 0) return "";
    std::string text;
    for (std::size_t i = prefix.size(); i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 'X' || line[i + 1] == 'x')) {
        text += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        text += line[i] == '\\' ? line[++i] : line[i];
      }
    }
    return text;
  }

  platform::SocketHandle socket_ = platform::kNoSocket;
  std::string pending_;
};

// BRLTTY with the virtual driver on private ports and in a private folder, so that tests
// running side by side do not meet. Each step waits for what it starts to answer.
class BrailleDisplay : public testing::BrailleFixture {
 protected:
  void SetUp() override {
    BrailleFixture::SetUp();
    brltty = findBrltty();
    if (brltty.empty()) GTEST_SKIP() << "brltty is not installed";
    apiPort = freePort();
    startProcesses();
  }
  virtual void startProcesses() {
    startBrltty();
    startServer();
  }
  void TearDown() override {
    closeBrailleLink();
    server.stop();
    brlttyProcess.stop();
    BrailleFixture::TearDown();
  }

  // Ready once the display is connected and the BrlAPI port answers: a server started after
  // it finds BRLTTY at its first look.
  void startBrltty() {
    const std::uint16_t displayPort = freePort();
    const std::string work = (root / "brltty").string();
    std::filesystem::create_directories(work);
    brlttyProcess.silenceErrors();  // it reports the kernel modules it cannot load
    ASSERT_TRUE(brlttyProcess.start(
        brltty, {brltty, "-n", "-q", "-b", "vr", "-d", "server:127.0.0.1:" + std::to_string(displayPort), "-A",
                 "auth=none,host=" + apiHost(), "-x", "no", "-s", "no", "-f", "/dev/null", "-F", work + "/prefs",
                 "-W", work, "-U", work, "-P", work + "/pid", "-L", work + "/log"}));
    ASSERT_TRUE(display.connect(displayPort));
    ASSERT_TRUE(answers(apiPort)) << "BrlAPI does not listen";
  }

  void startServer() {
    ASSERT_TRUE(server.start(serverProgram(), {serverProgram(), "--port", std::to_string(port)},
                             {"BRLAPI_HOST=" + apiHost(), "BRLAPI_AUTH=none"}));
    for (int i = 0; i < 200 && !brailleLinkUp(); ++i) {
      openBrailleLink();
      if (!brailleLinkUp()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(brailleLinkUp());
  }

  static bool answers(std::uint16_t tcpPort) {
    for (int i = 0; i < 200; ++i) {
      const platform::SocketHandle probe = platform::connectLoopback(tcpPort);
      platform::closeSocket(probe);
      if (probe != platform::kNoSocket) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // BrlAPI's port is 4101 plus the number after the host's colon.
  std::string apiHost() const { return "127.0.0.1:" + std::to_string(apiPort - 4101); }

  static std::string cells(const std::string& row, std::size_t from) {
    return platform::cp1252ToUtf8(row.substr(from, kCells));
  }

  std::string brltty;
  std::uint16_t apiPort = 0;
  testing::ChildProcess brlttyProcess;
  testing::ChildProcess server;
  VirtualDisplay display;
};

// The server is up before BRLTTY, as after a boot where the user's session starts first.
class BrlttyStartsLater : public BrailleDisplay {
 protected:
  void startProcesses() override { startServer(); }
};

TEST_F(BrlttyStartsLater, TheCurrentRowIsShownOnceTheDisplayIsFound) {
  const std::string current = row("Fim da varredura de redes");
  ASSERT_TRUE(sendBrailleLine(current));
  std::string printed;
  ASSERT_TRUE(server.readLine(printed));  // no display yet: printed
  EXPECT_EQ(printed, current);
  startBrltty();
  EXPECT_TRUE(display.waitFor(cells(current, 0)));  // the server looks for BRLTTY every 5 s
}

TEST_F(BrailleDisplay, RowsReachTheDisplayAndPan) {
  const std::string first = row("Rede segura \xE7\xE3o \x80");
  ASSERT_TRUE(sendBrailleLine(first));
  EXPECT_TRUE(display.waitFor(cells(first, 0)));

  const std::string wide = row(std::string(45, '.') + "segunda metade");
  ASSERT_TRUE(sendBrailleLine(wide));
  ASSERT_TRUE(display.waitFor(cells(wide, 0)));
  ASSERT_TRUE(display.send("FWINRT"));
  EXPECT_TRUE(display.waitFor(cells(wide, kCells)));
  ASSERT_TRUE(display.send("FWINLT"));
  EXPECT_TRUE(display.waitFor(cells(wide, 0)));
}

TEST_F(BrailleDisplay, ServerPrintsOnceBrlttyIsGone) {
  ASSERT_TRUE(sendBrailleLine(row("com display")));
  ASSERT_TRUE(display.waitFor(cells(row("com display"), 0)));
  brlttyProcess.stop();

  bool printed = false;
  std::string line;
  for (int i = 0; i < 20 && !printed; ++i) {
    ASSERT_TRUE(sendBrailleLine(row("sem display")));
    printed = server.readLine(line, 500ms) && line == row("sem display");
  }
  EXPECT_TRUE(printed);
  EXPECT_TRUE(server.running());
}

// What a braille user gets from the README: the set-up's fresh settings, tactimo started as
// a normal user with no options (the port comes from the settings), and korali-wifi. At each
// wait for Enter the display shows the row the program waits on.
class OutOfTheBox : public BrailleDisplay {
 protected:
  void startProcesses() override {
    std::filesystem::remove(appData / "Korali" / "Korali.ini");
    const std::string setUp = "env XDG_CONFIG_HOME=" + appData.string() + " KORALI_BRAILLE_PORT=" +
                              std::to_string(port) + " KORALI_BIN=" + getenv("KORALI_BIN_DIR") + " " +
                              getenv("KORALI_SOURCE_DIR") + "/tools/default-settings.sh > /dev/null";
    ASSERT_EQ(std::system(setUp.c_str()), 0);
    startBrltty();
  }

  // Both as nobody when the test runs as root, since the server serves only its own user.
  // They must reach the settings, the programs and the data, so these are copied beside the
  // settings and handed to nobody (the build may lie in a folder only root may enter).
  void startServerAsNormalUser() {
    if (geteuid() == 0) {
      const std::filesystem::path built = getenv("KORALI_BIN_DIR");
      std::filesystem::create_directories(root / "bin");
      for (const char* name : {"tactimo", "korali-wifi"}) std::filesystem::copy_file(built / name, root / "bin" / name);
      std::filesystem::copy(built / ".." / "share", root / "share", std::filesystem::copy_options::recursive);
      ASSERT_EQ(std::system(("chown -R 65534:65534 " + root.string()).c_str()), 0);
    }
    const std::vector<std::string> command = asNormalUser("tactimo");
    ASSERT_TRUE(server.start(command.front(), command,
                             {"XDG_CONFIG_HOME=" + appData.string(), "BRLAPI_HOST=" + apiHost(), "BRLAPI_AUTH=none"}));
    ASSERT_TRUE(answers(port)) << "tactimo does not listen on the port of the settings";
  }

  std::vector<std::string> asNormalUser(const std::string& program) const {
    if (geteuid() != 0) return {std::string(getenv("KORALI_BIN_DIR")) + "/" + program};
    return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", (root / "bin" / program).string()};
  }
};

TEST_F(OutOfTheBox, TactimoAsANormalUserShowsTheDetectorsRows) {
  startServerAsNormalUser();
  const std::string fixture = testing::writeFileAt(root / "wifi.txt",
      "[interface]\nguid = {3F2504E0-4F89-11D3-9A0C-0305E82C3301}\ndescription = Adaptador\n"
      "[network]\nssid = Casa\nquality = 80\nsecure = yes\nauth = 9\ncipher = 4\n"
      "[network]\nssid = Rua\nquality = 20\nsecure = no\nauth = 1\ncipher = 0\n");
  testing::ChildProcess wifi;
  wifi.takeInput();
  const std::vector<std::string> command = asNormalUser("korali-wifi");
  // As nobody, the data copied beside the program, not the build's, which nobody may not reach.
  const std::string data = geteuid() == 0 ? (root / "share" / "korali").string() : getenv("KORALI_DATA_ROOT");
  ASSERT_TRUE(wifi.start(command.front(), command,
                         {"KORALI_CONSOLE=headless", "KORALI_AUDIO=null", "KORALI_WLAN=file:" + fixture,
                          "KORALI_DRIVE_C=", "KORALI_DATA_ROOT=" + data, "XDG_CONFIG_HOME=" + appData.string()}));
  for (const char* waitedOn : {"Algoritmos: WPA3_SAE CCMP", "Algoritmos: 80211_OPEN NONE", "Fim da varredura de redes"}) {
    EXPECT_TRUE(display.waitFor(cells(row(waitedOn), 0))) << waitedOn;
    ASSERT_TRUE(wifi.writeInput("\n"));
  }
  EXPECT_EQ(wifi.waitExit(), 0);
}

}  // namespace
}  // namespace korali
