#include <gtest/gtest.h>

#include <thread>

#include "braille/BrailleClient.h"
#include "console/Console.h"
#include "console/ConsoleTesting.h"
#include "platform/net/Tcp.h"
#include "platform/system/Text.h"
#include "tests/braille/BrailleFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

namespace korali {
namespace {

using namespace std::chrono_literals;

// The talking console with the braille link, headless, writing for a braille server.
class ConsoleMirror : public testing::BrailleFixture {
 protected:
  void SetUp() override {
    BrailleFixture::SetUp();
    testing::setEnvironment("KORALI_CONSOLE", "headless");
    testing::setEnvironment("KORALI_AUDIO", "null");
    console::testing::useInProcessKeys();
  }
  void TearDown() override {
    console::testing::resetConsole();
    closeBrailleLink();
    server.stop();
    BrailleFixture::TearDown();
  }

  static void write(const std::string& text) { console::writeText(text.data(), text.size()); }

  void startServer() {
    ASSERT_TRUE(server.start(serverProgram(), {serverProgram(), "--port", std::to_string(port)},
                             {noBrailleDisplay(), "BRLAPI_AUTH=none"}));
    for (int i = 0; i < 200; ++i) {
      const platform::SocketHandle probe = platform::connectLoopback(port);
      platform::closeSocket(probe);
      if (probe != platform::kNoSocket) return;
      std::this_thread::sleep_for(50ms);
    }
    FAIL() << "tactimo does not listen";
  }

  // The next row the server printed, back in code page 1252.
  std::string printed() {
    std::string line;
    return server.readLine(line) ? platform::utf8ToCp1252(line) : "(nothing printed)";
  }

  testing::ChildProcess server;
};

TEST_F(ConsoleMirror, EveryChangedRowReachesTheServerAndTheTitle) {
  startServer();
  write("Rede segura\r\n");  // the first output opens the window, and with it the link
  ASSERT_TRUE(brailleLinkUp());
  EXPECT_EQ(printed(), row("Rede segura"));
  EXPECT_EQ(console::testing::windowTitle(), "Rede segura");

  write(platform::cp1252("  Sinal: -40 dBm, ação  "));
  EXPECT_EQ(printed(), row(platform::cp1252("  Sinal: -40 dBm, ação  ")));
  EXPECT_EQ(console::testing::windowTitle(), platform::cp1252("Sinal: -40 dBm, ação"));

  write("!");  // the same row again, grown by one character
  EXPECT_EQ(printed(), row(platform::cp1252("  Sinal: -40 dBm, ação  !")));
  EXPECT_EQ(console::testing::windowTitle(), platform::cp1252("Sinal: -40 dBm, ação  !"));
}

// The server restarted on the same port gets the rows again; the console says once that
// braille went off and once that it is back.
TEST_F(ConsoleMirror, ARestartedServerGetsTheRowsAgain) {
  console::consoleStart();  // the console shows the link's notices
  startServer();
  write("um\r\n");
  ASSERT_TRUE(brailleLinkUp());
  EXPECT_EQ(printed(), row("um"));

  server.stop();
  write("dois\r\n");
  write("tres\r\n");
  EXPECT_FALSE(brailleLinkUp());
  startServer();
  // Tried again at most once a second: the row is written over until it is sent.
  for (int i = 0; i < 100 && !brailleLinkUp(); ++i) {
    write("quatro\r");
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(brailleLinkUp());
  write("\r\n");
  EXPECT_EQ(printed(), row("quatro"));
  EXPECT_EQ(printed(), row("Braille religado"));
  const std::string shown = "um\ndois\nBraille desligado\ntres\nquatro\nBraille religado\n\n";
  EXPECT_EQ(console::testing::screenText().substr(0, shown.size()), shown);
  console::consoleStop();
}

// A server that runs when the console starts is connected to then, and linked when the window
// comes: the first row reaches it.
TEST_F(ConsoleMirror, AServerRunningWhenTheConsoleStartsGetsTheFirstRow) {
  startServer();
  console::consoleStart();
  write("um\r\n");
  ASSERT_TRUE(brailleLinkUp());
  EXPECT_EQ(printed(), row("um"));
  console::consoleStop();
}

// The bytes on the wire, read by a stand-in that has the server's name: a program of the build
// that waits for the end of its input.
TEST_F(ConsoleMirror, ARowWithOneCharacterIsSentWhole) {
  std::filesystem::create_directories(root / "bin");
  const std::filesystem::path standIn = root / "bin" / testing::programFileName("tactimo");
  std::filesystem::copy_file(testing::buildProgram(testing::programFileName("support_echo")), standIn);
  server.takeInput();
  ASSERT_TRUE(server.start(standIn.string(), {standIn.string()}));
  const platform::SocketHandle listener = platform::listenLoopback(port);
  ASSERT_NE(listener, platform::kNoSocket);

  write("x");
  ASSERT_TRUE(brailleLinkUp());
  const platform::SocketHandle peer = platform::acceptClient(listener, 10000);
  std::string bytes;
  while (bytes.size() < 82 && platform::receiveSome(peer, bytes, 10000) > 0) {
  }
  EXPECT_EQ(bytes, "x" + std::string(79, ' ') + "\r\n");
  platform::closeSocket(peer);
  platform::closeSocket(listener);
}

TEST_F(ConsoleMirror, WithoutTheServerTheTitleKeepsTheProgramsPath) {
  write("sem braille\r\n");
  EXPECT_FALSE(brailleLinkUp());
  EXPECT_NE(console::testing::windowTitle(), "sem braille");
}

}  // namespace
}  // namespace korali
