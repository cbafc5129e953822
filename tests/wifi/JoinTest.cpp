// korali-wifi joining, leaving and forgetting networks and following their signal, driven from
// standard input on the headless console as a person would: against the fixture backend, and
// against NetworkManager emulated on a private bus (nm_join_template.py), where what the
// program asked the service is read back from the mock's call log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "platform/net/Tcp.h"
#include "platform/system/Text.h"
#include "tests/console/ProbeRun.h"
#include "tests/console/XvfbServer.h"
#include "tests/speech/VoiceFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/wifi/NmMock.h"

namespace korali {
namespace {

struct Session {
  std::string screen;  // UTF-8, as the headless console prints it
  std::string errors;  // standard error
  int exitCode = -1;
};

std::string program() { return std::string(std::getenv("KORALI_BIN_DIR")) + "/korali-wifi"; }

// Runs the program with `keys` as its whole input; onScreen may type more as it goes.
template <typename OnScreen>
Session runWith(const std::string& keys, const testing::TempFolder& folder, bool keepInput, OnScreen onScreen) {
  const std::string errorsFile = folder.file("stderr.txt");
  const int savedErrors = dup(2);
  const int errors = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  dup2(errors, 2);  // the child's standard error is the test's own
  close(errors);
  const testing::DrivenProgram driven = testing::driveProgram(program(), keys, keepInput, onScreen);
  dup2(savedErrors, 2);
  close(savedErrors);
  return {driven.output, folder.read("stderr.txt"), driven.exitCode};
}

// The keys, then Enter for every wait left; the program ends when its input has.
Session run(const std::string& keys, const testing::TempFolder& folder) {
  return runWith(keys + "\n\n\n\n\n\n\n\n\n\n", folder, false, [](const std::string&, testing::ChildProcess&) {});
}

// What follows a network's report lines (after its "Algoritmos" line) up to the empty line
// that the Enter moving on leaves: the lines the user's keys brought.
std::string afterNetwork(const std::string& screen, const std::string& ssid) {
  std::size_t at = screen.find("Nome: " + ssid + "\n");
  if (at == std::string::npos) return "<no network " + ssid + ">";
  at = screen.find('\n', screen.find("Algoritmos: ", at)) + 1;
  std::size_t end = at;
  while (end < screen.size() && screen[end] != '\n') end = screen.find('\n', end) + 1;
  return screen.substr(at, end - at);
}

// How many calls of that method the mock logged ("TIME METHOD ARGUMENTS").
std::size_t called(const std::string& log, const std::string& method) {
  std::size_t count = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t name = line.find(' ') + 1;
    count += line.compare(name, method.size(), method) == 0 &&
             (line.size() == name + method.size() || line[name + method.size()] == ' ');
  }
  return count;
}

std::uint16_t freePort() {
  const platform::SocketHandle probe = platform::listenLoopback(0);
  const std::uint16_t found = platform::localPort(probe);
  platform::closeSocket(probe);
  return found;
}

// The braille server on a free port, named in the settings, listening once this returns
// true. With no display (its BrlAPI port, 4101 + its number, served by nobody) it prints
// the rows it is sent.
bool startBrailleServer(testing::ChildProcess& braille, testing::VoiceFixture& voice) {
  const std::uint16_t port = freePort();
  voice.writeSettings(testing::VoiceFixture::voiceSettings() + "[BRAILLE]\r\nPORTA=" + std::to_string(port) + "\r\n");
  const std::string server = std::string(std::getenv("KORALI_BIN_DIR")) + "/tactimo";
  const int noDisplay = freePort() - 4101;
  if (!braille.start(server, {server, "--port", std::to_string(port)},
                     {"BRLAPI_HOST=127.0.0.1:" + std::to_string(noDisplay), "BRLAPI_AUTH=none"})) {
    return false;
  }
  for (int i = 0; i < 200; ++i) {
    const platform::SocketHandle client = platform::connectLoopback(port);
    platform::closeSocket(client);
    if (client != platform::kNoSocket) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The braille rows read until one holds `text` (true), or none came for ten seconds.
bool rowsUntil(testing::ChildProcess& braille, const std::string& text, std::string& rows) {
  for (std::string row; braille.readLine(row);) {
    rows += row + "\n";
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

// --- the fixture backend ------------------------------------------------------------------

const std::string kFixture =
    "[interface]\nguid = {00000000-0000-0000-0000-000000000001}\ndescription = Teste\n"
    "[network]\nssid = Casa\nquality = 50\nsecure = yes\nauth = 7\ncipher = 4\nkey = segredo123\n"
    "signal = 40 45 62 - 70\n"
    "[network]\nprofile = Oficina\nssid = Oficina\nquality = 30\nsecure = yes\nauth = 1\ncipher = 0x101\n"
    "[network]\nssid = Empresa\nquality = 70\nsecure = yes\nauth = 6\ncipher = 4\n"
    "[network]\nssid = Longe\nquality = 5\nsecure = no\nauth = 1\ncipher = 0\njoin = out-of-range\n"
    "[network]\nssid = Lenta\nquality = 25\nsecure = no\nauth = 1\ncipher = 0\njoin = timeout\n"
    "[network]\nssid = Recusa\nquality = 15\nsecure = no\nauth = 1\ncipher = 0\njoin = fail\n"
    "[network]\nssid = Biblioteca\nquality = 45\nsecure = yes\nauth = 10\ncipher = 4\n";

class JoinFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    voice.writeSettings(testing::VoiceFixture::voiceSettings());
    voice.writeVoice({});
  }
  Session runOn(const std::string& fixture, const std::string& keys) {
    testing::setEnvironment("KORALI_WLAN", "file:" + folder.write("fixture.txt", fixture));
    return run(keys, folder);
  }
  testing::VoiceFixture voice;
  testing::TempFolder folder{"join"};
};

// A wrong key, then the right one after two typos mended with Backspace; leaving; a forget
// declined, then confirmed. Each key typed shows as "*" (the console's headless echo drops
// the Backspaces, the screen itself blanks their cells).
TEST_F(JoinFixture, AUserJoinsAfterAWrongKeyThenLeavesAndForgets) {
  const Session session = runOn(kFixture, "Cerrado\nCsegrexy{BS}{BS}do123\nDEnEs");
  EXPECT_EQ(session.exitCode, 0);
  EXPECT_EQ(afterNetwork(session.screen, "Casa"),
            "Conectando à rede Casa\n"
            "Digite a senha da rede Casa e tecle Enter; Esc cancela\n"
            "Senha: ******\n"
            "Senha incorreta para a rede Casa\n"
            "Conectando à rede Casa\n"
            "Digite a senha da rede Casa e tecle Enter; Esc cancela\n"
            "Senha: ************\n"
            "Conectado à rede Casa\n"
            "Desconectado da rede Casa\n"
            "Esquecer a rede Casa? S para sim\n"
            "A rede Casa continua salva\n"
            "Esquecer a rede Casa? S para sim\n"
            "Rede Casa esquecida\n");
  EXPECT_NE(session.screen.find("Rede 1\nRede segura\nProfile: Oficina\nNome: Oficina\n"), std::string::npos)
      << "the report goes on unchanged";
  EXPECT_NE(session.screen.find("Fim da varredura de redes\n"), std::string::npos);
}

// Ctrl+V in the real window (under a private X server, the X clipboard held by xclip) pastes
// the copied key, without its line end: ten stars, on the rows the braille server is sent,
// and the fixture joins with that key.
TEST_F(JoinFixture, CtrlVInTheWindowPastesTheCopiedKey) {
  const testing::XvfbServer x("1024x768");
  ASSERT_TRUE(x.running());
  testing::ChildProcess braille;
  ASSERT_TRUE(startBrailleServer(braille, voice));
  testing::setEnvironment("KORALI_WLAN", "file:" + folder.write("fixture.txt", kFixture));
  const std::string display = "DISPLAY=" + x.display();
  ASSERT_EQ(system(("printf 'segredo123\\n' | " + display + " xclip -selection clipboard -i 2>/dev/null").c_str()), 0);
  testing::ChildProcess wifi;
  wifi.errorsTo(folder.file("errors.txt"));
  ASSERT_TRUE(wifi.start(program(), {program()}, {display, "KORALI_CONSOLE=sdl"}));
  const std::string window =
      testing::commandOutput(display + " timeout 10 xdotool search --sync --onlyvisible --name . | tail -1");
  ASSERT_FALSE(window.empty()) << "the window never showed: " << folder.read("errors.txt");
  const auto press = [&](const std::string& keys) {
    testing::commandOutput(display + " xdotool windowfocus --sync " + window + " key " + keys);
  };
  std::string rows;
  ASSERT_TRUE(rowsUntil(braille, "Algoritmos", rows)) << rows;  // waiting after the first network
  press("c");
  ASSERT_TRUE(rowsUntil(braille, "Senha:", rows)) << rows;
  press("ctrl+v");
  ASSERT_TRUE(rowsUntil(braille, "Senha: **********", rows)) << rows;
  press("Return");
  EXPECT_TRUE(rowsUntil(braille, "Conectado", rows)) << rows;
  EXPECT_EQ(rows.find("Senha: ***********"), std::string::npos) << "the line end is no part of the key: " << rows;
  EXPECT_EQ(rows.find("segredo"), std::string::npos) << rows;
}

struct Answer {
  const char* name;
  const char* ssid;
  std::string keys;   // typed at that network's wait
  std::string lines;  // what they bring, UTF-8
  std::string fixture = kFixture;
};

class JoinAnswers : public JoinFixture, public ::testing::WithParamInterface<Answer> {};

TEST_P(JoinAnswers, InOneSentence) {
  testing::setEnvironment("KORALI_WLAN_TIMEOUT", "1");
  std::string keys;  // Enter past the networks before it
  for (std::size_t at = kFixture.find("ssid = "); at != std::string::npos; at = kFixture.find("ssid = ", at + 1)) {
    if (kFixture.compare(at + 7, std::string(GetParam().ssid).size() + 1, std::string(GetParam().ssid) + "\n") == 0)
      break;
    keys += "\n";
  }
  const Session session = runOn(GetParam().fixture, keys + GetParam().keys);
  testing::unsetEnvironment("KORALI_WLAN_TIMEOUT");
  EXPECT_EQ(session.exitCode, 0);
  EXPECT_EQ(afterNetwork(session.screen, GetParam().ssid), GetParam().lines);
}

std::string withoutPermission() {
  return "permission = none\n" + kFixture;
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, JoinAnswers,
    ::testing::Values(
        Answer{"ASavedNetworkNeedsNoKey", "Oficina", "C", "Conectando à rede Oficina\nConectado à rede Oficina\n"},
        Answer{"AnEncryptedOpenNetworkNeedsNoKey", "Biblioteca", "C",
               "Conectando à rede Biblioteca\nConectado à rede Biblioteca\n"},
        Answer{"EnterpriseIsNamedAndRefused", "Empresa", "C",
               "A rede Empresa é corporativa (login 802.1X), e este programa não conecta a ela\n"},
        Answer{"OutOfRange", "Longe", "C", "Conectando à rede Longe\nA rede Longe está fora de alcance\n"},
        Answer{"ATimeoutIsAFailure", "Lenta", "C",
               "Conectando à rede Lenta\nNão foi possível conectar à rede Lenta: o serviço de rede não respondeu a "
               "tempo\n"},
        Answer{"AFailureSaysWhy", "Recusa", "C",
               "Conectando à rede Recusa\nNão foi possível conectar à rede Recusa: o ponto de acesso recusou a "
               "conexão\n"},
        Answer{"EscCancelsTheKey", "Casa", "Cab{Esc}",
               "Conectando à rede Casa\nDigite a senha da rede Casa e tecle Enter; Esc cancela\nSenha: **\n"
               "Conexão cancelada: sem a senha da rede Casa\n"},
        Answer{"NoPermission", "Casa", "C",
               "Sem permissão para conectar: o sistema não deixa este usuário controlar a rede\n", withoutPermission()},
        Answer{"NotConnected", "Casa", "D", "A interface não está conectada a nenhuma rede\n"},
        Answer{"NothingToForget", "Empresa", "E", "A rede Empresa não está salva\n"},
        Answer{"TheKeysOnHOrF1", "Casa", "h{F1}",
               "Enter: próxima rede. C: conectar. D: desconectar.\nE: esquecer a rede. S: seguir o sinal. H ou F1: "
               "ajuda.\nEnter: próxima rede. C: conectar. D: desconectar.\nE: esquecer a rede. S: seguir o sinal. "
               "H ou F1: ajuda.\n"},
        Answer{"OtherKeysWaitOn", "Casa", "xyz", ""}),
    [](const ::testing::TestParamInfo<Answer>& info) { return std::string(info.param.name); });

// The fixture's strength readings 40 45 62 (none) 70, one each time the finder reads; Space
// repeats the strength, Esc ends with the best.
TEST_F(JoinFixture, TheFinderSaysChangesOfTenPointsTheLossAndTheBest) {
  const Session session = runOn(kFixture, "S    {Esc}");
  EXPECT_EQ(afterNetwork(session.screen, "Casa"),
            "Seguindo o sinal da rede Casa. Esc termina\n"
            "40%\nSinal: 40%\n"
            "Sinal: 45%\n"
            "62%\nSinal: 62%\n"
            "Sinal perdido\nSinal perdido\n"
            "70%\n"
            "Melhor sinal: 70%\n");
}

// --- NetworkManager -----------------------------------------------------------------------

// The "joining" scenario of nm_mock.py; its networks in report order: Casa (saved twice, one
// profile's key agent-owned), Loja (WPA3, key "loja2024"), Aberta, Longe (out of range when
// tried), Lenta (never settles), Empresa (802.1X).
class JoinNetworkManager : public ::testing::Test {
 protected:
  void SetUp() override {
    voice.writeSettings(testing::VoiceFixture::voiceSettings());
    voice.writeVoice({});
    testing::setEnvironment("KORALI_WLAN", "nm");
    ASSERT_TRUE(mock.ready());
  }
  Session runKeys(const std::string& keys) { return run(keys, folder); }
  std::string log() const { return mock.callLog(); }

  testing::VoiceFixture voice;
  testing::TempFolder folder{"join"};
  test::NmMock mock{"joining"};
};

// Through the program's own agent: NetworkManager asks it for the key, which is stored by
// NetworkManager (psk-flags 0) when the user may change system profiles.
TEST_F(JoinNetworkManager, ANewNetworkGetsItsKeyThroughTheAgent) {
  const Session session = runKeys("\nCloja2024\n");
  EXPECT_EQ(afterNetwork(session.screen, "Loja"),
            "Conectando à rede Loja\nDigite a senha da rede Loja e tecle Enter; Esc cancela\nSenha: ********\n"
            "Conectado à rede Loja\n");
  const std::string calls = log();
  const auto permissions = calls.find("GetPermissions"), registered = calls.find("Register org.korali.wifi"),
             added = calls.find("AddAndActivateConnection2");
  EXPECT_LT(permissions, added);
  EXPECT_LT(registered, added);
  ASSERT_EQ(called(calls, "AddAndActivateConnection2"), 1u) << calls;
  const std::string request = test::linesWith(calls, "AddAndActivateConnection2").front();
  EXPECT_NE(request.find("\"key-mgmt\": \"sae\", \"psk-flags\": 0"), std::string::npos) << request;
  EXPECT_EQ(request.find("permissions\": [\"user:"), std::string::npos) << request;
  EXPECT_NE(calls.find("Unregister", added), std::string::npos) << "the agent goes with the attempt";
  EXPECT_EQ(called(calls, "Delete"), 0u) << calls;
}

// Without the right to change system profiles the key stays with the agent (psk-flags 1) and
// the profile is the user's alone.
TEST_F(JoinNetworkManager, WithoutSystemRightsTheKeyIsAgentOwned) {
  ASSERT_TRUE(mock.command("permit settings.modify.system no"));
  const Session session = runKeys("\nCloja2024\n");
  EXPECT_NE(afterNetwork(session.screen, "Loja").find("Conectado à rede Loja\n"), std::string::npos) << session.screen;
  const std::vector<std::string> added = test::linesWith(log(), "AddAndActivateConnection2");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_NE(added.front().find("\"psk-flags\": 1"), std::string::npos) << added.front();
  const passwd* user = getpwuid(geteuid());
  EXPECT_NE(added.front().find(std::string("\"permissions\": [\"user:") + user->pw_name + ":\"]"), std::string::npos)
      << added.front();
}

// NEED_AUTH, the key, NEED_AUTH again (REQUEST_NEW), then failure for want of secrets: a wrong
// key. The profile this attempt made goes, so a second try starts afresh.
TEST_F(JoinNetworkManager, AWrongKeyIsSaidAndTheProfileItMadeGoes) {
  const Session session = runKeys("\nCerrado00\nC{Esc}");
  EXPECT_EQ(afterNetwork(session.screen, "Loja"),
            "Conectando à rede Loja\nDigite a senha da rede Loja e tecle Enter; Esc cancela\nSenha: ********\n"
            "Senha incorreta para a rede Loja\n"
            "Conectando à rede Loja\nDigite a senha da rede Loja e tecle Enter; Esc cancela\nSenha: \n"
            "Conexão cancelada: sem a senha da rede Loja\n");
  const std::string calls = log();
  EXPECT_EQ(called(calls, "AddAndActivateConnection2"), 2u) << "no profile was left to activate";
  EXPECT_EQ(called(calls, "Delete"), 2u) << calls;
}

// A saved profile is activated, not added again; its agent-owned key is asked for. Then D
// leaves the network.
TEST_F(JoinNetworkManager, ASavedNetworkIsActivatedAndLeft) {
  const Session session = runKeys("Csegredo123\nD");
  EXPECT_EQ(afterNetwork(session.screen, "Casa"),
            "Conectando à rede Casa\nDigite a senha da rede Casa e tecle Enter; Esc cancela\nSenha: **********\n"
            "Conectado à rede Casa\nDesconectado da rede Casa\n");
  const std::string calls = log();
  ASSERT_EQ(called(calls, "ActivateConnection"), 1u) << calls;
  EXPECT_NE(test::linesWith(calls, "ActivateConnection ").front().find("/Settings/0\""), std::string::npos)
      << "the profile named Casa";
  EXPECT_EQ(called(calls, "AddAndActivateConnection2"), 0u);
  EXPECT_EQ(called(calls, "Disconnect"), 1u) << calls;
}

TEST_F(JoinNetworkManager, OutOfRangeAndTimeoutFailAndTakeTheirProfilesAlong) {
  testing::setEnvironment("KORALI_WLAN_TIMEOUT", "1");
  const Session session = runKeys("\n\n\nC\nC");
  testing::unsetEnvironment("KORALI_WLAN_TIMEOUT");
  EXPECT_EQ(afterNetwork(session.screen, "Longe"),
            "Conectando à rede Longe\nA rede Longe está fora de alcance\n");
  EXPECT_EQ(afterNetwork(session.screen, "Lenta"),
            "Conectando à rede Lenta\nNão foi possível conectar à rede Lenta: o serviço de rede não respondeu a "
            "tempo\n");
  const std::string calls = log();
  EXPECT_EQ(called(calls, "AddAndActivateConnection2"), 2u) << calls;
  EXPECT_EQ(called(calls, "Delete"), 2u) << calls;
  EXPECT_EQ(called(calls, "Disconnect"), 1u) << "the attempt that timed out is ended";
}

struct Refusal {
  const char* name;
  const char* permission;
  const char* answer;
  std::string line;
};

class JoinRefusals : public JoinNetworkManager, public ::testing::WithParamInterface<Refusal> {};

TEST_P(JoinRefusals, AskNothingOfTheService) {
  ASSERT_TRUE(mock.command(std::string("permit ") + GetParam().permission + " " + GetParam().answer));
  const Session session = runKeys("\nC");
  EXPECT_EQ(afterNetwork(session.screen, "Loja"), GetParam().line);
  EXPECT_EQ(called(log(), "ActivateConnection") + called(log(), "AddAndActivateConnection2"), 0u) << log();
}

INSTANTIATE_TEST_SUITE_P(
    Permissions, JoinRefusals,
    ::testing::Values(
        Refusal{"NetworkControlRefused", "network-control", "no",
                "Sem permissão para conectar: o sistema não deixa este usuário controlar a rede\n"},
        // Asking would bring up the desktop's password dialog, which a blind user cannot reach.
        Refusal{"NetworkControlNeedsAnAdministrator", "network-control", "auth",
                "Sem permissão para conectar: o sistema pede a senha de administrador para controlar a rede\n"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(JoinNetworkManager, EnterpriseNetworksAreNamedAndRefused) {
  const Session session = runKeys("\n\n\n\n\nC");
  EXPECT_EQ(afterNetwork(session.screen, "Empresa"),
            "A rede Empresa é corporativa (login 802.1X), e este programa não conecta a ela\n");
  EXPECT_EQ(called(log(), "ActivateConnection") + called(log(), "AddAndActivateConnection2"), 0u) << log();
}

TEST_F(JoinNetworkManager, ForgettingDeletesEveryProfileOfTheNetwork) {
  const Session session = runKeys("Es");
  EXPECT_EQ(afterNetwork(session.screen, "Casa"), "Esquecer a rede Casa? S para sim\nRede Casa esquecida\n");
  EXPECT_EQ(called(log(), "Delete"), 2u) << "Casa and Casa antiga";
}

// The finder follows PropertiesChanged: the test moves the strength when the program has said
// the last one, as a user walks; it asks for one scan in the (short) walk, and the report none.
TEST_F(JoinNetworkManager, TheFinderFollowsTheStrengthAndScansOnce) {
  const std::string ap1 = "/org/freedesktop/NetworkManager/AccessPoint/ap1";
  const std::string ap7 = "/org/freedesktop/NetworkManager/AccessPoint/ap7";
  const std::string device = "/org/freedesktop/NetworkManager/Devices/wlan0";
  const std::vector<std::pair<std::string, std::string>> walk = {
      {"Seguindo o sinal da rede Casa. Esc termina\n60%\n", "strength " + ap1 + " 75"},
      {"75%\n", "remove " + device + " " + ap1},  // the stronger one goes: the other is 30
      {"30%\n", "remove " + device + " " + ap7},
      {"Sinal perdido\n", ""},
  };
  std::size_t step = 0;
  const Session session = runWith("S", folder, true, [&](const std::string& screen, testing::ChildProcess& input) {
    if (step >= walk.size() || screen.find(walk[step].first, screen.find("Seguindo")) == std::string::npos) return;
    const std::string end = "{Esc}\n\n\n\n\n\n\n";
    const bool done = walk[step].second.empty() ? input.writeInput(end)
                                                : mock.command(walk[step].second);
    step += done ? 1 : walk.size();
  });
  EXPECT_EQ(step, walk.size()) << session.screen;
  EXPECT_EQ(session.exitCode, 0);
  EXPECT_EQ(afterNetwork(session.screen, "Casa"),
            "Seguindo o sinal da rede Casa. Esc termina\n60%\n75%\n30%\nSinal perdido\nMelhor sinal: 75%\n");
  EXPECT_EQ(called(log(), "RequestScan"), 1u) << log();
}

// The key typed goes to NetworkManager's request for it and nowhere else: not to the screen,
// the braille server's stream (and so the window title, which shows the current row), the
// settings file, standard output or error, or anything the program asked the service.
TEST_F(JoinNetworkManager, TheKeyTypedIsSentToNoOneButTheService) {
  testing::ChildProcess braille;
  ASSERT_TRUE(startBrailleServer(braille, voice));

  const std::string key = "loja2024";
  const Session session = runKeys("\nC" + key + "\n");
  ASSERT_NE(session.screen.find("Conectado à rede Loja\n"), std::string::npos) << "the service had the key";
  std::string rows, row;
  while (braille.readLine(row, std::chrono::milliseconds(500))) rows += row + "\n";
  ASSERT_NE(rows.find("Senha: ********"), std::string::npos) << "the braille stream was read: " << rows;
  const std::vector<std::pair<const char*, std::string>> sent = {
      {"screen", session.screen}, {"standard error", session.errors}, {"braille", rows},
      {"settings", voice.settingsText()}, {"service calls", log()}};
  for (const auto& [where, text] : sent) EXPECT_EQ(text.find(key), std::string::npos) << where << ": " << text;
}

}  // namespace
}  // namespace korali
