#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "braille/BrailleClient.h"
#include "platform/net/Tcp.h"
#include "platform/system/Text.h"
#include "tests/braille/BrailleFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/braille/OtherUser.h"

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
    server.errorsTo(log.string());
    ASSERT_TRUE(server.start(serverProgram(), args, environment));
    ASSERT_TRUE(waitListening(port));
  }

  // The next line the server printed, back in code page 1252.
  std::string printed() {
    std::string line;
    return server.readLine(line) ? platform::utf8ToCp1252(line) : "(nothing printed)";
  }

  // The lines the server wrote to standard error, once there are at least `count` (or after
  // five seconds): a busy machine may run the server's write after the test's next step.
  std::vector<std::string> logged(std::size_t count = 0) const {
    std::vector<std::string> lines;
    for (int i = 0; i < 100 && (i == 0 || lines.size() < count); ++i) {
      if (i > 0) std::this_thread::sleep_for(50ms);
      std::istringstream text(readFile(log));
      lines.clear();
      for (std::string line; std::getline(text, line);) lines.push_back(line);
    }
    return lines;
  }

  testing::ChildProcess server;
  std::filesystem::path log = root / "tactimo.log";
};

// Once the peer has taken the client's end, closing leaves only the kernel's record of the
// ports, which names no owner.
bool closeOnceTaken(platform::SocketHandle socket) {
  ::shutdown(socket, SHUT_WR);
  tcp_info info{};
  socklen_t size = sizeof info;
  for (int i = 0; i < 1000 && ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) == 0; ++i) {
    if (info.tcpi_state == TCP_FIN_WAIT2) return ::close(socket) == 0;
    std::this_thread::sleep_for(10ms);  // the peer's acknowledgement may be delayed
  }
  return false;
}

// A client of another user sends a line, then leaves or waits until the server closes the
// connection: 0 when the server did, 1 when it kept the client.
int intrude(std::uint16_t port, bool leaves) {
  const platform::SocketHandle socket = platform::connectLoopback(port);
  if (socket == platform::kNoSocket || platform::sendOnce(socket, "intruso\r\n") != 9) return 2;
  if (leaves) return closeOnceTaken(socket) ? 0 : 3;
  pollfd closed{socket, POLLIN, 0};  // the server never writes: readable means closed
  return ::poll(&closed, 1, 10000) == 1 ? 0 : 1;
}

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

TEST_F(Tactimo, ServesOnlyItsOwnUser) {
  if (geteuid() != 0) GTEST_SKIP() << "a client of another user needs root";
  startServer({}, {noBrailleDisplay()});
  struct Case {
    bool leaves;  // while the server is stopped, so that it looks only afterwards
    const char* logged;
  };
  const Case cases[] = {
      {false, "o programa é do usuário 65534; só os programas do usuário 0 são atendidos"},
      {true, "não foi possível saber de que usuário é o programa (fechou a conexão); só os programas do usuário 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaves ? "the other user's client leaves at once" : "the other user's client stays");
    const std::uint16_t serverPort = port;
    testing::OtherUser nobody;
    if (c.leaves) {
      ASSERT_TRUE(server.suspend());
    }
    ASSERT_TRUE(nobody.start(testing::kNobody, [serverPort, &c] { return intrude(serverPort, c.leaves); }));
    EXPECT_EQ(nobody.waitExit(), 0) << "the server kept a client of another user";
    server.resume();

    // The server's own user still gets through, and the other's line was never shown.
    openBrailleLink();
    ASSERT_TRUE(sendBrailleLine(row("dono")));
    EXPECT_EQ(printed(), row("dono"));
    closeBrailleLink();
    const std::size_t refusals = static_cast<std::size_t>(&c - cases + 1);
    const std::vector<std::string> lines = logged(refusals);  // the probes that found the server listening are not in it
    ASSERT_EQ(lines.size(), refusals) << (lines.empty() ? std::string() : lines.back());
    EXPECT_EQ(lines.back().rfind("tactimo: conexão recusada (porta ", 0), 0U) << lines.back();
    EXPECT_NE(lines.back().find(c.logged), std::string::npos) << lines.back();
  }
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
