#include "braille/BrailleClient.h"

#include <chrono>
#include <future>
#include <string>
#include <utility>

#include "platform/net/SocketOwner.h"
#include "platform/net/Tcp.h"
#include "platform/system/Notices.h"
#include "platform/system/Processes.h"
#include "settings/ConfigStore.h"
#include "settings/ProfileFile.h"
#include "settings/SettingValues.h"

namespace korali {
namespace {

constexpr std::string_view kServerProgram = "tactimo.exe";
constexpr int kDefaultPort = 80;

constexpr auto kRetryInterval = std::chrono::seconds(1);

platform::SocketHandle link = platform::kNoSocket;
std::chrono::steady_clock::time_point lastTry{};
bool lost = false;     // the link was up and went: its return is said
bool refusing = false;  // a server of another user was refused, which is said once
int port = 0;           // 0 until the first try

// A connection made before the window came, and the walk of the process list that tells
// whether the braille server is running, going on meanwhile (prepareBrailleLink).
platform::SocketHandle preparedLink = platform::kNoSocket;
std::future<bool> serverSeen;

void dropPreparedLink() {
  platform::closeSocket(preparedLink);
  preparedLink = platform::kNoSocket;
  if (serverSeen.valid()) serverSeen.wait();
  serverSeen = {};
}

void loseLink() {
  platform::closeSocket(link);
  link = platform::kNoSocket;
  if (lost) return;
  lost = true;
  platform::noticeToUser("Braille desligado");
}

// Rows are private: a server of another user on the port gets none, and the screen stays
// as it is, since the user can do nothing there about it.
void refuseServer() {
  platform::closeSocket(link);
  link = platform::kNoSocket;
  if (refusing) return;
  refusing = true;
  platform::noticeOnStandardError("Braille recusado: o servidor da porta " + std::to_string(port) +
                                  " n\xE3o \xE9 deste usu\xE1rio; nenhuma linha lhe \xE9 enviada");
}

}  // namespace

int braillePort() {
  std::string value;
  getPrivateProfileString("BRAILLE", "PORTA", "", value, 80, configFilePath());
  const IntSetting port = parseIntSetting(value);
  return port.valid && port.value >= 1 && port.value <= 65535 ? static_cast<int>(port.value) : kDefaultPort;
}

bool brailleLinkUp() { return link != platform::kNoSocket; }

void prepareBrailleLink() {
  if (brailleLinkUp() || preparedLink != platform::kNoSocket) return;
  if (port == 0) port = braillePort();  // the settings as they are when the console starts
  preparedLink = platform::connectLoopback(static_cast<std::uint16_t>(port));
  if (preparedLink == platform::kNoSocket) return;
  serverSeen = std::async(std::launch::async, [] { return platform::isProcessRunning(kServerProgram); });
}

// The connection is tried before the process list is looked at: a refused one costs next to
// nothing, while the list of processes (some milliseconds) is walked only when something
// listens, and, for a link prepared at the console's start, while the program starts.
void openBrailleLink() {
  lastTry = std::chrono::steady_clock::now();
  if (brailleLinkUp()) return;
  bool serverRunning = false;
  if (preparedLink != platform::kNoSocket) {
    link = std::exchange(preparedLink, platform::kNoSocket);
    serverRunning = serverSeen.get();
  } else {
    if (port == 0) port = braillePort();  // the settings as they were when the window came
    link = platform::connectLoopback(static_cast<std::uint16_t>(port));
    if (!brailleLinkUp()) return;
    serverRunning = platform::isProcessRunning(kServerProgram);
  }
  if (!serverRunning) {
    platform::closeSocket(link);
    link = platform::kNoSocket;
  } else if (platform::peerUser(link) != platform::ownUser()) {
    refuseServer();
  }
}

void keepBrailleLink() {
  if (brailleLinkUp() && platform::peerClosed(link)) loseLink();
  if (brailleLinkUp() || std::chrono::steady_clock::now() - lastTry < kRetryInterval) return;
  openBrailleLink();
  if (brailleLinkUp() && lost) {
    lost = false;
    platform::noticeToUser("Braille religado");
  }
}

bool sendBrailleLine(std::string_view text) {
  if (!brailleLinkUp()) return false;
  std::string line(text);
  line += "\r\n";
  if (platform::sendOnce(link, line) > 0) return true;
  loseLink();
  return false;
}

void closeBrailleLink() {
  dropPreparedLink();
  platform::closeSocket(link);
  link = platform::kNoSocket;
  lost = false;
  refusing = false;
  lastTry = {};
  port = 0;
}

}  // namespace korali
