#include <gtest/gtest.h>

#include <thread>

#include "braille/BrailleClient.h"
#include "platform/net/Tcp.h"
#include "platform/system/Text.h"
#include "tests/braille/BrailleFixture.h"
#include "tests/braille/ChildProcess.h"

namespace korali {
namespace {

using namespace std::chrono_literals;

// Waits (at most ten seconds) until something accepts connections on the port.
bool waitListening(std::uint16_t port) {
  for (int i = 0; i < 200; ++i) {
    const platform::SocketHandle probe = platform::connectLoopback(port);
    if (probe != platform::kNoSocket) {
      platform::closeSocket(probe);
      return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

class Tactimo : public testing::BrailleFixture {
 protected:
  void TearDown() override {
    closeBrailleLink();
    server.stop();
    BrailleFixture::TearDown();
  }

  void startServer(std::vector<std::string> options, std::vector<std::string> environment) {
    std::vector<std::string> args{serverProgram()};
    args.insert(args.end(), options.begin(), options.end());
    environment.push_back("BRLAPI_AUTH=none");
    ASSERT_TRUE(server.start(serverProgram(), args, environment));
    ASSERT_TRUE(waitListening(port));
  }

  // The next line the server printed, back in code page 1252.
  std::string printed() {
    std::string line;
    return server.readLine(line) ? platform::utf8ToCp1252(line) : "(nothing printed)";
  }

  testing::ChildProcess server;
};

TEST_F(Tactimo, PrintsTheLinksRowsWithoutABrailleDisplay) {
  startServer({}, {noBrailleDisplay()});  // the port from the settings, as the link's
  openBrailleLink();
  ASSERT_TRUE(brailleLinkUp());
  const std::string rows[] = {row("x"), row("Rede segura \xE7\xE3o \x80"), row("")};
  for (const std::string& r : rows) {
    ASSERT_TRUE(sendBrailleLine(r));
    EXPECT_EQ(printed(), r);
  }

  // Another program's link at the same time, and a bare LF.
  const platform::SocketHandle other = platform::connectLoopback(port);
  ASSERT_EQ(platform::sendOnce(other, "outro\r\nsem CR\n"), 14);
  EXPECT_EQ(printed(), "outro");
  EXPECT_EQ(printed(), "sem CR");
  ASSERT_TRUE(sendBrailleLine(row("de volta")));
  EXPECT_EQ(printed(), row("de volta"));
  platform::closeSocket(other);
}

TEST_F(Tactimo, TheLinkGoesOnWhenTheServerStops) {
  startServer({"--port", std::to_string(port)}, {noBrailleDisplay()});
  openBrailleLink();
  ASSERT_TRUE(brailleLinkUp());
  ASSERT_TRUE(sendBrailleLine(row("antes")));
  EXPECT_EQ(printed(), row("antes"));
  server.stop();

  // The first sends may still land in the socket's buffer; then the reset shows. A broken
  // pipe signal here would end this test program.
  bool failed = false;
  for (int i = 0; i < 50 && !failed; ++i) failed = !sendBrailleLine(row("depois"));
  EXPECT_TRUE(failed);
  EXPECT_FALSE(brailleLinkUp());  // closed, to be tried again by the console
}

TEST_F(Tactimo, RefusesBadOptionsAndBusyPorts) {
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{"--port"}, {"--port", "0"}, {"--port", "x"}, {"--porta", "9"}}) {
    testing::ChildProcess bad;
    std::vector<std::string> args{serverProgram()};
    args.insert(args.end(), options.begin(), options.end());
    ASSERT_TRUE(bad.start(serverProgram(), args));
    EXPECT_EQ(bad.waitExit(), 2) << options.back();
  }
  const platform::SocketHandle busy = platform::listenLoopback(port);
  testing::ChildProcess second;
  ASSERT_TRUE(second.start(serverProgram(), {serverProgram(), "--port", std::to_string(port)}));
  EXPECT_EQ(second.waitExit(), 1);
  platform::closeSocket(busy);
}

}  // namespace
}  // namespace korali
