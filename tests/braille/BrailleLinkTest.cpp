#include "braille/BrailleClient.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "platform/net/Tcp.h"
#include "platform/system/Processes.h"
#include "tests/braille/BrailleFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/braille/OtherUser.h"

namespace korali {
namespace {

// A stand-in that only has the server's name, so that the link's own bytes can be read here.
class BrailleLink : public testing::BrailleFixture {
 protected:
  void SetUp() override {
    BrailleFixture::SetUp();
    std::filesystem::create_directories(root / "elsewhere");
    standIn = root / "elsewhere" / "tactimo";
    std::filesystem::create_symlink("/bin/sleep", standIn);
    ASSERT_TRUE(server.start(standIn.string(), {standIn.string(), "600"}));
  }
  void TearDown() override {
    closeBrailleLink();
    server.stop();
    BrailleFixture::TearDown();
  }

  // The bytes the link sent, once count of them have arrived.
  static std::string receive(platform::SocketHandle peer, std::size_t count) {
    // A result of zero or less ends the wait, so lost bytes show as a shorter string in the
    // caller's comparison.
    std::string bytes;
    while (bytes.size() < count && platform::receiveSome(peer, bytes, 10000) > 0) {
    }
    return bytes;
  }

  std::filesystem::path standIn;
  testing::ChildProcess server;
};

TEST_F(BrailleLink, FindsTheServerByItsExecutableName) {
  const std::string unique = "korali-no-such-program-" + std::to_string(port);
  struct Case {
    std::string name;
    bool running;
  };
  // Case, a folder and an .exe ending do not count, but the rest must match whole: tactim does not
  // find tactimo.
  const Case cases[] = {
      {"tactimo.exe", true}, {"TACTIMO.EXE", true}, {"Tactimo", true}, {standIn.string(), true},
      {unique, false},       {unique + ".exe", false}, {"tactim", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::isProcessRunning(c.name), c.running) << c.name;
}

TEST_F(BrailleLink, SendsEachRowAsOneCrLfLine) {
  const platform::SocketHandle listener = platform::listenLoopback(port);
  ASSERT_NE(listener, platform::kNoSocket);
  EXPECT_FALSE(brailleLinkUp());
  prepareBrailleLink();  // the console's start: connected, the server looked for meanwhile
  EXPECT_FALSE(brailleLinkUp());
  openBrailleLink();
  ASSERT_TRUE(brailleLinkUp());
  const platform::SocketHandle peer = platform::acceptClient(listener, 10000);
  ASSERT_NE(peer, platform::kNoSocket);

  const std::string lone = row("x");
  const std::string accented = row("Rede segura \xE7\xE3o \x80");  // bytes of code page 1252
  EXPECT_TRUE(sendBrailleLine(lone));
  EXPECT_TRUE(sendBrailleLine(accented));
  EXPECT_TRUE(sendBrailleLine(""));
  const std::string expected = lone + "\r\n" + accented + "\r\n" + "\r\n";
  EXPECT_EQ(receive(peer, expected.size()), expected);
  platform::closeSocket(peer);
  platform::closeSocket(listener);
}

// A server of the given user that never takes its connections; with deferred accepting, the
// kernel keeps each as a connection not yet taken until it brings data.
void listenAs(testing::OtherUser& server, uid_t user, std::uint16_t port, bool deferred) {
  ASSERT_TRUE(server.start(user, [&server, port, deferred] {
    const platform::SocketHandle listener = platform::listenLoopback(port);
    const int seconds = 30;
    if (listener == platform::kNoSocket ||
        (deferred && ::setsockopt(listener, IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds) != 0)) {
      return 1;
    }
    server.ready();
    ::pause();
    return 0;
  }));
  ASSERT_TRUE(server.waitReady());
}

TEST_F(BrailleLink, LinksOnlyToAServerOfItsOwnUser) {
  if (geteuid() != 0) GTEST_SKIP() << "a server of another user needs root";
  struct Case {
    uid_t user;
    bool deferred;
  };
  const Case cases[] = {{0, false}, {0, true}, {testing::kNobody, false}, {testing::kNobody, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("server of user " + std::to_string(c.user) + (c.deferred ? ", deferred accepting" : ""));
    testing::OtherUser server;
    listenAs(server, c.user, port, c.deferred);
    const bool own = c.user == geteuid();
    ::testing::internal::CaptureStderr();
    openBrailleLink();
    EXPECT_EQ(brailleLinkUp(), own);
    openBrailleLink();  // a second refusal is not said again
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, own ? "" : "korali: Braille recusado: o servidor da porta " + std::to_string(port) +
                                   " não é deste usuário; nenhuma linha lhe é enviada\n");
    closeBrailleLink();
  }
}

TEST_F(BrailleLink, NoLinkWhenTheServerDoesNotListen) {
  openBrailleLink();  // the program runs, but nothing listens on the port
  EXPECT_FALSE(brailleLinkUp());
  EXPECT_FALSE(sendBrailleLine(row("nada")));
}

// Something of ours listens on the port, but it is not the braille server: no link, whether
// the connection was prepared when the console started or made with the window.
TEST_F(BrailleLink, NoLinkToAListenerThatIsNotTheServer) {
  server.stop();
  const platform::SocketHandle listener = platform::listenLoopback(port);
  ASSERT_NE(listener, platform::kNoSocket);
  for (const bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared" : "with the window");
    if (prepared) prepareBrailleLink();
    openBrailleLink();
    EXPECT_FALSE(brailleLinkUp());
    EXPECT_FALSE(sendBrailleLine(row("nada")));
    closeBrailleLink();
  }
  platform::closeSocket(listener);
}

TEST_F(BrailleLink, PortComesFromTheSettings) {
  struct Case {
    const char* value;  // nullptr: no key
    int port;
  };
  // A leading $ means hexadecimal: 10E1 is 4096 + 224 + 1 = 4321. Blanks around the number are
  // ignored, and a value that is missing, not wholly a number or outside 1 to 65535 gives 80.
  const Case cases[] = {
      {nullptr, 80}, {"4321", 4321}, {"  4321  ", 4321}, {"$10E1", 4321}, {"", 80},
      {"0", 80},     {"65536", 80},  {"-5", 80},         {"12ab", 80},    {"65535", 65535},
  };
  for (const Case& c : cases) {
    writeSettings(c.value ? std::string("[BRAILLE]\r\nPORTA=") + c.value + "\r\n" : "[BRAILLE]\r\n");
    EXPECT_EQ(braillePort(), c.port) << (c.value ? c.value : "-");
  }
}

}  // namespace
}  // namespace korali
