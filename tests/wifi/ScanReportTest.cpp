// The report's transcript for fixtures of the wireless service and for NetworkManager
// emulated on a private bus, with the speech front door and the console streams recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/ScanReport.h"
#include "platform/system/Text.h"
#include "tests/support/TempFolder.h"
#ifndef _WIN32
#include "tests/wifi/NmMock.h"
#endif
#include "tests/wifi/SpeechRecorder.h"
#include "tests/wifi/Transcripts.h"
#include "tests/support/Environment.h"

namespace korali {
namespace {

using platform::cp1252;
using namespace std::string_literals;

// Opening and closing are joined to the expected text unconverted, so they must already be in the
// transcript's encoding, code page 1252. Only the bodies written here as UTF-8 go through
// cp1252().
const std::string& kStart = test::kReportOpening;
const std::string& kEnd = test::kReportClosing;

// The caller must set KORALI_WLAN first, as it chooses where the networks come from. The recorder
// has to exist before scanReport() runs, and its transcript is taken while it is still alive.
std::string report() {
  test::SpeechRecorder recorder;
  scanReport();
  return recorder.transcript();
}

// The fixture's path, another on every run, reads FIXTURE in the transcript.
std::string reportWithFixture(const std::string& fixture) {
  // Stays in scope until the function returns, so the fixture's folder outlives the report that
  // reads from it.
  const testing::TempFolder folder("wifi");
  const std::string path = folder.write("fixture.txt", fixture);
  testing::setEnvironment("KORALI_WLAN", "file:" + path);
  std::string transcript = report();
  // The search resumes at the replaced spot, so a path mentioned several times is masked each
  // time. A transcript that does not mention it, as when the fixture opens normally, comes back
  // unchanged.
  for (auto at = transcript.find(path); at != std::string::npos; at = transcript.find(path, at))
    transcript.replace(at, path.size(), "FIXTURE");
  return transcript;
}

std::string fileText(const std::string& path) { return testing::readFileAt(path); }

// One fixture and the report expected from it. The name becomes the last part of the test's name,
// so googletest needs it unique within the suite and made of letters and digits.
struct Case {
  const char* name;
  std::string fixture;
  // A body holding a NUL, as in SsidForms, needs the s suffix on its literal: built from a plain
  // char pointer, the string would end at the NUL and the rest of the expected report would be
  // lost.
  std::string body;  // between the opening lines and the closing ones; UTF-8
};

class ScanReportFixtures : public ::testing::TestWithParam<Case> {};

TEST_P(ScanReportFixtures, TranscriptLineForLine) {
  // The whole text is compared at once, so a missing, extra or reordered line fails, including the
  // recorder's notes in parentheses and the <Enter> waits.
  EXPECT_EQ(reportWithFixture(GetParam().fixture), kStart + cp1252(GetParam().body) + kEnd);
}

TEST(ScanReport, TwoInterfacesOneConnectedWithThreeNetworks) {
  // Goes through a temporary copy to share the path masking above. ProgramTest.cpp works out its
  // screen and its Enter waits from the same twoInterfacesReport(), so a change to that transcript
  // touches both tests.
  EXPECT_EQ(reportWithFixture(fileText(std::string(KORALI_WIFI_FIXTURES) + "/two-interfaces.txt")),
            test::twoInterfacesReport());
}

// Interfaces and networks are numbered from 0 by position: when A's list fails, B is still
// "Interface: 1". The failed list also brings no discardPendingKeys, and the report goes on.
// Quality 1 gives -100 dbm, the bottom of the scale. In SsidForms the doubled backslashes leave
// escapes for the fixture's reader: \xE9t\xE9 is the octets E9 74 E9, not valid UTF-8, so they
// show as "été". The spoken form is recorded only where it differs from the shown one, as for the
// emoji, and the hint comes only after the first network.
INSTANTIATE_TEST_SUITE_P(
    Report, ScanReportFixtures,
    ::testing::Values(
        Case{"NoInterfaces", "# nothing\n", "+ Número de interfaces de rede: 0\n"},
        Case{"InterfacesCannotBeListed", "interfaces = fail\n", "+ Erro ao enumerar as interfaces de rede Wifi\n"},
        Case{"UnreadableFixtureFailsTheOpenAndSaysWhy", "[network]\n",
             "+ Não foi possível abrir a interface de redes móveis\n"
             "+ Motivo: o arquivo de redes FIXTURE, linha 1: [network] antes de qualquer [interface]\n"},
        Case{"NetworkListFailsThenTheNextInterfaceGoesOn",
             "[interface]\nguid = {00000000-0000-0000-0000-000000000001}\ndescription = A\nnetworks = fail\n"
             "[connection]\nbssid = 00:00:00:00:00:00\nquality = 1\n"
             "[interface]\nguid = {00000000-0000-0000-0000-000000000002}\ndescription = B\n",
             "+ Número de interfaces de rede: 2\n"
             "+ Interface A\nGUID      {00000000-0000-0000-0000-000000000001}\n\n"
             "+ Rede principal: Profile \n+ Mac Address 00:00:00:00:00:00\n+ RSSI -100 dbm\n\n"
             "+ Erro obtendo a lista de redes: 0\n"
             "+ Interface B\nGUID      {00000000-0000-0000-0000-000000000002}\n\n\n"
             "(discardPendingKeys)\n+ Interface: 1 com 0 redes\n\n"},
        // SSIDs: UTF-8 reads as its characters, each one outside the code page shown as "?"
        // and not said; other octets (invalid UTF-8) as they are; no name is a hidden network.
        Case{"SsidForms",
             "[interface]\nguid = {00000000-0000-0000-0000-000000000001}\n"
             "[network]\nssid = \\xE9t\\xE9\nquality = 50\nsecure = no\nauth = 1\ncipher = 0\n"
             "[network]\nssid = Café 📶\nquality = 50\nsecure = no\nauth = 1\ncipher = 0\n"
             "[network]\nssid = \\x00\\\\\nquality = 50\nsecure = no\nauth = 1\ncipher = 0\n"
             "[network]\nquality = 50\nsecure = no\nauth = 1\ncipher = 0\n",
             "+ Número de interfaces de rede: 1\n+ Interface \nGUID      {00000000-0000-0000-0000-000000000001}\n\n\n"
             "(discardPendingKeys)\n+ Interface: 0 com 4 redes\n\n"
             "+ Rede 0\n+ Rede aberta\n+ Nome: été\n+ Sinal: 50%\n+ Algoritmos: 80211_OPEN NONE\n"
             "(said \"Enter para a próxima rede, C para conectar, H para ajuda\")\n<Enter>\n"
             "+ Rede 1\n+ Rede aberta\n+ Nome: Café ?\n(spoken \"Nome: Café  \")\n+ Sinal: 50%\n"
             "+ Algoritmos: 80211_OPEN NONE\n<Enter>\n"
             "+ Rede 2\n+ Rede aberta\n+ Nome: \0\\\n+ Sinal: 50%\n+ Algoritmos: 80211_OPEN NONE\n<Enter>\n"
             "+ Rede 3\n+ Rede aberta\n+ Nome: (rede oculta)\n+ Sinal: 50%\n+ Algoritmos: 80211_OPEN NONE\n<Enter>\n"s}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ScanReport, WithoutTheServiceOnlyTheOpenFailureIsSaid) {
  testing::setEnvironment("KORALI_WLAN", "none");
  // No "Motivo" line is expected here, unlike the unreadable fixture, which fails the same open
  // but has a reason to give.
  EXPECT_EQ(report(), kStart + cp1252("+ Não foi possível abrir a interface de redes móveis\n") + kEnd);
}

// NetworkManager, on Linux only.
#ifndef _WIN32
// The report of a NetworkManager scenario of nm_mock.py, and what the mock was asked.
struct NetworkManagerRun {
  std::string transcript, callLog;
};

// The mock must be built before the report, since its constructor publishes the bus address, and
// must live until the call log has been read.
NetworkManagerRun reportFromNetworkManager(const std::string& scenario) {
  test::NmMock mock(scenario);
  // This text matches no expected transcript, so a mock that did not start fails the test with a
  // readable cause instead of passing or skipping it.
  if (!mock.ready()) return {"no NetworkManager mock", ""};
  testing::setEnvironment("KORALI_WLAN", "nm");
  std::string transcript = report();
  return {transcript, mock.callLog()};
}

// wlan0 is connected to Casa, which it sees through two BSSIDs (64 and 81); wlan1 is not
// connected and has a saved shared-key WEP profile; a wired device is no interface.
TEST(ScanReport, NetworkManagerTranscript) {
  const NetworkManagerRun run = reportFromNetworkManager("report");
  // The two figures for Casa differ on purpose: the connection line uses the BSSID in use, 64 / 2
  // - 100 = -68 dbm, while the network list merges both BSSIDs into one entry with the stronger
  // signal, 81%. Network numbers restart at 0 on wlan1, but the Enter hint does not return, as it
  // is said once per report and not once per interface.
  EXPECT_EQ(run.transcript, kStart + cp1252(
      "+ Número de interfaces de rede: 2\n"
      "+ Interface wlan0 (dbusmock)\n"
      "GUID      {314E72FA-62C1-894E-8344-D6BD2FE4D85B}\n"  // from its permanent MAC address: the same on every run
      "\n"
      "+ Rede principal: Profile Casa\n"
      "+ Mac Address 00:1A:2B:3C:4D:60\n"
      "+ RSSI -68 dbm\n"
      "\n"
      "(discardPendingKeys)\n"
      "+ Interface: 0 com 6 redes\n"
      "\n"
      "+ Rede 0\n+ Rede aberta\n+ Nome: Café Aberto\n+ Sinal: 40%\n+ Algoritmos: 80211_OPEN NONE\n"
      "(said \"Enter para a próxima rede, C para conectar, H para ajuda\")\n<Enter>\n"
      "+ Rede 1\n+ Rede segura\n+ Nome: Vizinho\n+ Sinal: 20%\n+ Algoritmos: 80211_OPEN WEP\n<Enter>\n"
      "+ Rede 2\n+ Rede segura\n+ Nome: Antiga\n+ Sinal: 55%\n+ Algoritmos: WPA_PSK TKIP\n<Enter>\n"
      "+ Rede 3\n+ Rede segura\n+ Profile: Casa\n+ Nome: Casa\n+ Sinal: 81%\n+ Algoritmos: RSNA_PSK CCMP\n<Enter>\n"
      "+ Rede 4\n+ Rede segura\n+ Nome: Empresa\n+ Sinal: 90%\n+ Algoritmos: RSNA CCMP\n<Enter>\n"
      "+ Rede 5\n+ Rede segura\n+ Nome: Moderna\n+ Sinal: 33%\n+ Algoritmos: WPA3_SAE CCMP\n<Enter>\n"
      "+ Interface wlan1 (dbusmock)\n"
      "GUID      {84C4BE6D-8F7A-8DE7-B453-60AC5926C82A}\n"
      "\n"
      "\n"
      "(discardPendingKeys)\n"
      "+ Interface: 1 com 2 redes\n"
      "\n"
      "+ Rede 0\n+ Rede segura\n+ Profile: Oficina\n+ Nome: Oficina\n+ Sinal: 66%\n"
      "+ Algoritmos: 80211_SHARED_KEY WEP\n<Enter>\n"
      "+ Rede 1\n+ Rede aberta\n+ Nome: ÿþRede\n+ Sinal: 100%\n+ Algoritmos: 80211_OPEN NONE\n<Enter>\n") + kEnd);
  // The transcript could not reveal a scan request, so the calls are checked: the report must make
  // do with the networks already listed. An empty log would pass here too, but a mock that never
  // started has already failed the comparison above.
  EXPECT_EQ(run.callLog.find("RequestScan"), std::string::npos);
}

TEST(ScanReport, NetworkManagerAnswersOutOfShape) {
  // Values that cannot be read fall back to zeros and the report still runs to its end: the BSSID
  // becomes all zeros, and strength 0 gives both "Sinal: 0%" and -100 dbm. The name of 32 X fills
  // an SSID to its limit of 32 octets.
  EXPECT_EQ(reportFromNetworkManager("odd").transcript, kStart + cp1252(
      "+ Número de interfaces de rede: 1\n"
      "+ Interface wlan0 (dbusmock)\n"
      "GUID      {314E72FA-62C1-894E-8344-D6BD2FE4D85B}\n"
      "\n"
      "+ Rede principal: Profile Longo\n"
      "+ Mac Address 00:00:00:00:00:00\n"  // the BSSID could not be read
      "+ RSSI -100 dbm\n"                   // nor the strength
      "\n"
      "(discardPendingKeys)\n"
      "+ Interface: 0 com 2 redes\n"
      "\n"
      "+ Rede 0\n+ Rede aberta\n+ Profile: Longo\n+ Nome: XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\n+ Sinal: 0%\n"
      "+ Algoritmos: 80211_OPEN NONE\n"
      "(said \"Enter para a próxima rede, C para conectar, H para ajuda\")\n<Enter>\n"
      "+ Rede 1\n+ Rede aberta\n+ Nome: Y\n+ Sinal: 100%\n+ Algoritmos: 80211_OPEN NONE\n<Enter>\n") + kEnd);
}

#endif

}  // namespace
}  // namespace korali
