/*
 * Builds one flat list of report sentences by joining literals with the results of the app's text
 * functions. Fixed sentences come first, then one hardware address, six lines for each signal
 * quality, and last the algorithm pairs. Nothing is filtered, so equal lines may repeat.
 */
#include "tests/tts/ReportLines.h"

#include <cstdint>

#include "app/ReportText.h"
#include "platform/system/Text.h"

namespace korali::tts::testing {

std::vector<std::string> reportLines() {
  // Accented literals go through cp1252; pure ASCII ones need no conversion, because their bytes
  // are the same in that code page.
  std::vector<std::string> lines = {
      "Detector de redes WIFI - v 1.0",
      "Desenvolvido pela equipe Korali Wi-Fi para o projeto de acessibilidade Korali",
      "Interface Intel Wi-Fi 6 AX201 160MHz",
      "Interface Adaptador USB sem fio",
      "Rede principal: Profile Casa da Maria",
      "Rede segura",
      "Rede aberta",
      "Profile: Casa",
      platform::cp1252("Nome: Casa do João"),
      "Nome: " + ssidText({}).spoken,
      "Nome: ABCDEFGHIJKLMNOPQRSTUVWXYZ012345",
      "Erro ao enumerar as interfaces de rede Wifi",
      platform::cp1252("Não foi possível abrir a interface de redes móveis"),
      "Fim da varredura de redes",
  };
  const std::uint8_t bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  lines.push_back(macAddressText(bssid));
  // Both ends are included: 101 qualities give 606 lines.
  for (unsigned quality = 0; quality <= 100; ++quality) {
    lines.push_back("RSSI " + std::to_string(rssiFromQuality(quality)) + " dbm");
    lines.push_back("Sinal: " + std::to_string(quality) + "%");
    lines.push_back("Rede " + std::to_string(quality));
    lines.push_back(platform::cp1252("Número de interfaces de rede: ") + std::to_string(quality));
    lines.push_back("Interface: " + std::to_string(quality) + " com " + std::to_string(quality) + " redes");
    lines.push_back("Erro obtendo a lista de redes: " + std::to_string(quality));
  }
  // 13 values here times 9 below give 117 lines, with the two largest of each list beyond a signed
  // 32-bit int.
  for (platform::DWORD auth : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 0x80000000u, 0xFFFFFFFFu}) {
    for (platform::DWORD cipher : {0u, 1u, 2u, 4u, 5u, 0x100u, 0x101u, 0x80000000u, 0xFFFFFFFFu}) {
      lines.push_back("Algoritmos: " + authAlgorithmName(auth) + " " + cipherAlgorithmName(cipher));
    }
  }
  return lines;
}

}  // namespace korali::tts::testing
