// tactimo: the local braille server. Takes CR LF lines from the console programs of its own
// user on the loopback port of the braille link and shows each on the braille display
// through BRLTTY; without BRLTTY it prints them. Single-threaded.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "braille/BrailleClient.h"
#include "platform/brlapi/BrailleDisplay.h"
#include "platform/net/LineServer.h"
#include "platform/net/SocketOwner.h"
#include "platform/system/Text.h"
#include "settings/SettingValues.h"
#include "tools/CommandLine.h"

namespace {

using Clock = std::chrono::steady_clock;

// BRLTTY may start after the server, or restart; it is looked for again at this pace.
constexpr auto kDisplayRetry = std::chrono::seconds(5);

// The row a display that appears later must show first: the user's current one.
std::string latest;

void show(const std::string& line) {
  latest = line;
  if (korali::platform::showOnBrailleDisplay(line)) return;
  const std::string text = korali::platform::cp1252ToUtf8(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void logRefusal(std::uint16_t peerPort, std::optional<unsigned> peerUser) {
  const std::string who = peerUser ? "o programa é do usuário " + std::to_string(*peerUser)
                                   : "não foi possível saber de que usuário é o programa (fechou a conexão)";
  std::fprintf(stderr, "tactimo: conexão recusada (porta %u de 127.0.0.1): %s; só os programas do usuário %u são atendidos\n",
               static_cast<unsigned>(peerPort), who.c_str(), korali::platform::ownUser());
  std::fflush(stderr);
}

const korali::ProgramHelp kHelp{
    "tactimo",
    "[--port PORTA]",
    "Servidor braille local: mostra no display braille (BRLTTY) as linhas que os\n"
    "programas do Korali enviam pela porta local (127.0.0.1); sem BRLTTY, escreve-as na\n"
    "saída padrão. Só atende os programas do usuário que o executa: os de outro usuário\n"
    "são recusados, com uma linha na saída de erros. Uma linha mais longa que o display\n"
    "é mostrada em partes (teclas de deslocamento do display). Como serviço do usuário:\n"
    "systemctl --user start tactimo.\n",
    "  --port PORTA           a porta em que escuta (padrão: BRAILLE/PORTA do Korali.ini,\n"
    "                         80 quando não há; portas abaixo de 1024 exigem privilégio)\n",
    {korali::kSettingsEnvironment},
    "  1  não foi possível escutar na porta\n"};

}  // namespace

int main(int argc, char** argv) {
  const korali::CommandLine commandLine = korali::parseCommandLine(argc, argv, kHelp, {{"--port", 1}});
  if (!commandLine.operands.empty()) korali::usageError(kHelp, "argumento inesperado: " + commandLine.operands.front());
  int port = korali::braillePort();
  for (const korali::ParsedOption& option : commandLine.options) {
    const korali::IntSetting value = korali::parseIntSetting(option.values.front());
    if (!value.valid || value.value < 1 || value.value > 65535) {
      korali::usageError(kHelp, "porta inválida: " + option.values.front() + " (de 1 a 65535)");
    }
    port = static_cast<int>(value.value);
  }

  const korali::platform::SocketHandle listener = korali::platform::listenLoopback(static_cast<std::uint16_t>(port));
  if (listener == korali::platform::kNoSocket) {
    std::fprintf(stderr, "tactimo: não foi possível escutar na porta %d de 127.0.0.1%s\n", port,
                 port < 1024 ? " (portas abaixo de 1024 exigem privilégio: use --port ou BRAILLE/PORTA)" : "");
    return korali::kExitFailure;
  }
  korali::platform::LineServer server(listener, logRefusal);
  Clock::time_point nextLook = Clock::now();
  for (;;) {
    if (!korali::platform::brailleDisplayOpen() && Clock::now() >= nextLook) {
      if (korali::platform::openBrailleDisplay() && !latest.empty()) korali::platform::showOnBrailleDisplay(latest);
      nextLook = Clock::now() + kDisplayRetry;
    }
    // With a display, wake often enough to answer its panning keys.
    const bool display = korali::platform::brailleDisplayOpen();
    for (const std::string& line : server.waitForLines(display ? 50 : 1000)) show(line);
    if (display) korali::platform::handleBrailleKeys();
  }
}
