// What the braille tests share: a private settings file that names the link's port, free
// loopback ports, and the server program of the build.
#pragma once

#include <stdlib.h>

#include <string>

#include "platform/net/Tcp.h"
#include "tests/settings/TempFolders.h"

namespace korali::testing {

class BrailleFixture : public TempFolders {
 protected:
  void SetUp() override {
    TempFolders::SetUp();
    std::filesystem::create_directories(appData / "Korali");
    port = freePort();
    ASSERT_NE(port, 0);
    writeSettings("[BRAILLE]\r\nPORTA=" + std::to_string(port) + "\r\n");
  }

  void writeSettings(const std::string& text) const {
    writeFile(appData / "Korali" / "Korali.ini", text);
  }

  // A port nobody listens on right now.
  static std::uint16_t freePort() {
    const platform::SocketHandle probe = platform::listenLoopback(0);
    const std::uint16_t found = platform::localPort(probe);
    platform::closeSocket(probe);
    return found;
  }

  static std::string serverProgram() {
    const char* bin = getenv("KORALI_BIN_DIR");
    return std::string(bin ? bin : ".") + "/tactimo";
  }

  // A BrlAPI address where no BRLTTY answers, so that the server prints what it gets.
  static std::string noBrailleDisplay() { return "BRLAPI_HOST=127.0.0.1:" + std::to_string(freePort() - 4101); }

  // One screen row as the console sends it: the text, then blanks up to 80 characters.
  static std::string row(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

  std::uint16_t port = 0;
};

}  // namespace korali::testing
