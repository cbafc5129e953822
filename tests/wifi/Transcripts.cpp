/*
 * Builds the expected transcript of one report and derives the simpler forms other tests compare
 * with. The expected text is put together from an opening, the networks and a closing; the other
 * functions take such a transcript line by line and drop or strip its marks. They rely on the mark
 * at the start of a line, so the marks must match those the recorder writes.
 */
#include "tests/wifi/Transcripts.h"

#include <sstream>

#include "platform/system/Text.h"

namespace korali::test {

const std::string kReportOpening =
    "(speechStart 0 '')\n"
    "+ Detector de redes WIFI - v 1.0\n"
    "Desenvolvido pela equipe Korali Wi-Fi para o projeto de acessibilidade Korali\n"
    "\n";
const std::string kReportClosing =
    "+ Fim da varredura de redes\n"
    "(speechFinish)\n"
    "<Enter>\n";

// Converted during static initialisation, so twoInterfacesReport must not be called from another
// file's static initialiser, which could run before this string exists.
const std::string kKeysHint =
    platform::cp1252("(said \"Enter para a próxima rede, C para conectar, H para ajuda\")\n");

// The keys hint stands once, between the lines of Rede 0 and their Enter; Rede 1 and Rede 2 go
// straight to the wait. The name of Rede 1 is 32 characters long, the most an SSID can hold.
std::string twoInterfacesReport() {
  return kReportOpening + platform::cp1252(
                              "+ Número de interfaces de rede: 2\n"
                              "+ Interface Adaptador USB sem fio\n"
                              "GUID      {0E3AC8A2-54D9-4E8B-9C51-9A3B7F2E1C40}\n"
                              "\n"
                              "\n"
                              "(discardPendingKeys)\n"
                              "+ Interface: 0 com 0 redes\n"
                              "\n"
                              "+ Interface Intel Wi-Fi 6 AX201\n"
                              "GUID      {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
                              "\n"
                              "+ Rede principal: Profile Casa\n"
                              "+ Mac Address 00:1A:2B:3C:4D:5E\n"
                              "+ RSSI -63 dbm\n"
                              "\n"
                              "(discardPendingKeys)\n"
                              "+ Interface: 1 com 3 redes\n"
                              "\n"
                              "+ Rede 0\n+ Rede segura\n+ Profile: Casa\n+ Nome: Casa\n+ Sinal: 81%\n"
                              "+ Algoritmos: RSNA_PSK CCMP\n") +
         kKeysHint + platform::cp1252("<Enter>\n"
                              "+ Rede 1\n+ Rede segura\n+ Nome: ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\n+ Sinal: 12%\n"
                              "+ Algoritmos:  CCMP\n<Enter>\n"
                              "+ Rede 2\n+ Rede aberta\n+ Nome: Café\n+ Sinal: 0%\n"
                              "+ Algoritmos: 80211_OPEN \n<Enter>\n") +
         kReportClosing;
}

std::string withoutSpeechCalls(const std::string& recorded) {
  std::istringstream lines(recorded);
  std::string kept;
  // The test looks at the first character, so a spoken line whose text opens with a parenthesis is
  // kept: its "+ " comes first.
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("(")) kept += line + "\n";
  return kept;
}

std::string screenForm(const std::string& recorded) {
  std::istringstream lines(withoutSpeechCalls(recorded));
  std::string screen;
  for (std::string line; std::getline(lines, line);) {
    if (line == "<Enter>") line.clear();
    if (line.starts_with("+ ")) line.erase(0, 2);
    screen += line + "\n";
  }
  return screen;
}

std::vector<std::string> spokenTexts(const std::string& recorded) {
  std::vector<std::string> texts;
  std::istringstream transcript(recorded);
  for (std::string line; std::getline(transcript, line);) {
    // A bare "+ " is an empty spoken line and adds no text.
    if (line.starts_with("+ ") && line.size() > 2) texts.push_back(line.substr(2));
    // The opening mark takes 7 characters and the closing quote and parenthesis 2, hence 9: (said
    // "Oi") has 11 characters and gives the 2 from position 7.
    if (line.starts_with("(said \"")) texts.push_back(line.substr(7, line.size() - 9));
  }
  return texts;
}

}  // namespace korali::test
