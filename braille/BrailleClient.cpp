#include "braille/BrailleClient.h"

#include <string>

#include "platform/net/Tcp.h"
#include "platform/system/Processes.h"
#include "speech/ConfigStore.h"
#include "speech/ProfileFile.h"
#include "speech/SettingValues.h"

namespace korali {
namespace {

constexpr std::string_view kServerProgram = "tactimo.exe";
constexpr int kDefaultPort = 80;

platform::SocketHandle link = platform::kNoSocket;

}  // namespace

int braillePort() {
  std::string value;
  getPrivateProfileString("BRAILLE", "PORTA", "", value, 80, configFilePath());
  const IntSetting port = parseIntSetting(value);
  return port.valid && port.value >= 1 && port.value <= 65535 ? static_cast<int>(port.value) : kDefaultPort;
}

bool brailleLinkUp() { return link != platform::kNoSocket; }

void openBrailleLink() {
  if (brailleLinkUp() || !platform::isProcessRunning(kServerProgram)) return;
  link = platform::connectLoopback(static_cast<std::uint16_t>(braillePort()));
}

bool sendBrailleLine(std::string_view text) {
  if (!brailleLinkUp()) return false;
  std::string line(text);
  line += "\r\n";
  return platform::sendOnce(link, line) > 0;
}

void closeBrailleLink() {
  platform::closeSocket(link);
  link = platform::kNoSocket;
}

}  // namespace korali
