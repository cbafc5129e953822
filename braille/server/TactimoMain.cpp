// tactimo: the local braille server. Takes CR LF lines from the console programs on the
// loopback port of the braille link and shows each on the braille display through BRLTTY;
// without BRLTTY it prints them. Single-threaded.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "braille/BrailleClient.h"
#include "platform/brlapi/BrailleDisplay.h"
#include "platform/net/LineServer.h"
#include "platform/system/Text.h"
#include "speech/SettingValues.h"

namespace {

using Clock = std::chrono::steady_clock;

// BRLTTY may start after the server, or restart; it is looked for again at this pace.
constexpr auto kDisplayRetry = std::chrono::seconds(5);

void show(const std::string& line) {
  if (korali::platform::showOnBrailleDisplay(line)) return;
  const std::string text = korali::platform::cp1252ToUtf8(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

int usage(FILE* out, int status) {
  std::fputs("uso: tactimo [--port PORTA]\n"
             "Mostra no display braille (BRLTTY) as linhas que os programas enviam pela porta\n"
             "local; sem BRLTTY, escreve-as na saída padrão. A porta padrão é BRAILLE/PORTA\n"
             "do Korali.ini (80 quando não há).\n",
             out);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int port = korali::braillePort();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return usage(stdout, 0);
    const korali::IntSetting value = i + 1 < argc ? korali::parseIntSetting(argv[i + 1]) : korali::IntSetting{};
    if (std::strcmp(argv[i], "--port") != 0 || !value.valid || value.value < 1 || value.value > 65535) {
      return usage(stderr, 2);
    }
    port = static_cast<int>(value.value);
    ++i;
  }

  const korali::platform::SocketHandle listener = korali::platform::listenLoopback(static_cast<std::uint16_t>(port));
  if (listener == korali::platform::kNoSocket) {
    std::fprintf(stderr, "tactimo: não foi possível escutar na porta %d de 127.0.0.1%s\n", port,
                 port < 1024 ? " (portas abaixo de 1024 exigem privilégio: use --port ou BRAILLE/PORTA)" : "");
    return 1;
  }
  korali::platform::LineServer server(listener);
  Clock::time_point nextLook = Clock::now();
  for (;;) {
    if (!korali::platform::brailleDisplayOpen() && Clock::now() >= nextLook) {
      korali::platform::openBrailleDisplay();
      nextLook = Clock::now() + kDisplayRetry;
    }
    // With a display, wake often enough to answer its panning keys.
    const bool display = korali::platform::brailleDisplayOpen();
    for (const std::string& line : server.waitForLines(display ? 50 : 1000)) show(line);
    if (display) korali::platform::handleBrailleKeys();
  }
}
