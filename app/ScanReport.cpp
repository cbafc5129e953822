/*
 * Walks the interfaces of the Wi-Fi service and speaks a block for each one, then a block for each
 * of its networks, handing control to waitAfterNetwork after every network. scanReport resets the
 * state kept at file level, openWifiService fills clientHandle, and the report functions use that
 * handle until scanReport closes it. When no interface list is obtained the loop is skipped, but
 * the closing steps still run.
 */
#include "app/ScanReport.h"

#include <iostream>
#include <string>

#include "app/NetworkActions.h"
#include "app/ReportText.h"
#include "console/Console.h"
#include "platform/system/Text.h"
#include "platform/wlan/Wlan.h"
#include "speech/SpeechOut.h"
#include "tools/ExitCodes.h"

namespace korali {
namespace {

using namespace platform;

// 0 stands for no open handle; scanReport closes it only when it is something else.
WlanHandle clientHandle = 0;
bool keysHinted = false;  // the first wait after a network says the keys once

void writeLine(const std::string& text) { std::cout << text << "\r\n" << std::flush; }

void waitForEnter() {
  std::string line;
  std::getline(std::cin, line);
}

// Null on either failure. When only the listing fails, the handle stays open and scanReport closes
// it.
const WLAN_INTERFACE_INFO_LIST* openWifiService() {
  DWORD negotiatedVersion = 0;
  if (WlanOpenHandle(1, nullptr, &negotiatedVersion, &clientHandle) != kErrorSuccess) {
    speakLine(cp1252("Não foi possível abrir a interface de redes móveis"));
    if (const std::string reason = wlanUnavailableReason(); !reason.empty()) speakLine("Motivo: " + reason);
    console::setExitCode(kExitNoWifiService);  // also when input ends at a wait and that quits
    return nullptr;
  }
  WLAN_INTERFACE_INFO_LIST* interfaces = nullptr;
  if (WlanEnumInterfaces(clientHandle, nullptr, &interfaces) != kErrorSuccess) {
    speakLine("Erro ao enumerar as interfaces de rede Wifi");
    console::setExitCode(kExitNoWifiService);
    return nullptr;
  }
  return interfaces;
}

void reportConnection(const GUID& interfaceGuid) {
  DWORD dataSize = 0;
  void* data = nullptr;
  // The size is checked before the cast, so a buffer of another size is not read as connection
  // attributes. On failure the block is left out and only the blank line is written.
  if (WlanQueryInterface(clientHandle, &interfaceGuid, wlan_intf_opcode_current_connection, nullptr, &dataSize,
                         &data, nullptr) == kErrorSuccess &&
      dataSize == sizeof(WLAN_CONNECTION_ATTRIBUTES)) {
    const auto& connection = *static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(data);
    const auto& association = connection.wlanAssociationAttributes;
    speakLine("Rede principal: Profile " + connection.strProfileName);
    speakLine(macAddressText(association.dot11Bssid));
    speakLine("RSSI " + std::to_string(rssiFromQuality(association.wlanSignalQuality)) + " dbm");
  }
  // Outside the condition, because data can be set even when the size check fails.
  if (data) WlanFreeMemory(data);
  writeLine("");
}

void reportNetwork(DWORD j, const WLAN_AVAILABLE_NETWORK& network) {
  speakLine("Rede " + std::to_string(j));
  speakLine(network.bSecurityEnabled ? "Rede segura" : "Rede aberta");
  if (!network.strProfileName.empty()) speakLine("Profile: " + network.strProfileName);
  const SsidText ssid = ssidText(network.dot11Ssid);
  // The two forms differ when the name has a character code page 1252 lacks: a question mark on
  // screen, a blank in speech.
  speakLine("Nome: " + ssid.shown, "Nome: " + ssid.spoken);
  speakLine("Sinal: " + std::to_string(network.wlanSignalQuality) + "%");
  speakLine("Algoritmos: " + authAlgorithmName(network.dot11DefaultAuthAlgorithm) + " " +
            cipherAlgorithmName(network.dot11DefaultCipherAlgorithm));
}

void reportNetworks(DWORD i, const GUID& interfaceGuid) {
  WLAN_AVAILABLE_NETWORK_LIST* networks = nullptr;
  if (WlanGetAvailableNetworkList(clientHandle, &interfaceGuid, WLAN_AVAILABLE_NETWORK_INCLUDE_ALL_ADHOC_PROFILES,
                                  nullptr, &networks) != kErrorSuccess) {
    speakLine("Erro obtendo a lista de redes: " + std::to_string(i));
    return;
  }
  discardPendingKeys();  // keys pressed while the interface was announced must not answer the waits
  speakLine("Interface: " + std::to_string(i) + " com " + std::to_string(networks->dwNumberOfItems) + " redes");
  writeLine("");
  for (DWORD j = 0; j < networks->dwNumberOfItems; ++j) {
    reportNetwork(j, networks->Network[j]);
    // Passes the list's own entry, which connecting or forgetting may change, so the list is freed
    // only after the last wait.
    waitAfterNetwork(clientHandle, interfaceGuid, networks->Network[j], !keysHinted);
    // Kept at file level, so the hint is given once per report and not again for the next
    // interface.
    keysHinted = true;
  }
  WlanFreeMemory(networks);
}

}  // namespace

bool scanReport() {
  speechStart(0, "");
  speakLine("Detector de redes WIFI - v 1.0");
  writeLine("Desenvolvido pela equipe Korali Wi-Fi para o projeto de acessibilidade Korali");
  writeLine("");
  // Reset on each call, so a second report neither reuses an old handle nor skips the key hint.
  clientHandle = 0;
  keysHinted = false;
  const WLAN_INTERFACE_INFO_LIST* interfaces = openWifiService();
  if (interfaces) {
    speakLine(cp1252("Número de interfaces de rede: ") + std::to_string(interfaces->dwNumberOfItems));
    for (DWORD i = 0; i < interfaces->dwNumberOfItems; ++i) {
      const WLAN_INTERFACE_INFO& info = interfaces->InterfaceInfo[i];
      speakLine("Interface " + info.strInterfaceDescription);
      writeLine("GUID      " + guidText(info.InterfaceGuid));
      writeLine("");
      reportConnection(info.InterfaceGuid);
      reportNetworks(i, info.InterfaceGuid);
    }
  }
  if (clientHandle) WlanCloseHandle(clientHandle, nullptr);
  speakLine("Fim da varredura de redes");
  speechFinish();
  waitForEnter();
  // A list with zero interfaces still counts as success; only a missing list gives false.
  return interfaces != nullptr;
}

}  // namespace korali
