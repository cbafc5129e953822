// The braille server's line server: the input's lines, each sent with CR LF in chunks whose
// size the first byte gives, arrive as the same lines in the same order.
#include <chrono>

#include "fuzz/FuzzSupport.h"
#include "platform/net/LineServer.h"
#include "platform/net/Tcp.h"

namespace {

using namespace korali::platform;

void refused(std::uint16_t, std::optional<unsigned>) { korali::fuzz::check(false, "the server's own user is served"); }

struct Server {
  SocketHandle listener = listenLoopback(0);
  std::uint16_t port = localPort(listener);
  LineServer lines{listener, refused};
};

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Server server;
  korali::fuzz::check(server.port != 0, "the server listens");
  if (size == 0) return 0;
  const std::size_t chunk = data[0] % 32 + 1;
  const std::vector<std::string> sent = linesOf(korali::fuzz::asText(data + 1, size - 1));
  std::string bytes;
  for (const auto& line : sent) bytes += line + "\r\n";

  const SocketHandle client = connectLoopback(server.port);
  korali::fuzz::check(client != kNoSocket, "a client connects");
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    const std::string_view piece = std::string_view(bytes).substr(at, chunk);
    korali::fuzz::check(sendOnce(client, piece) == static_cast<long>(piece.size()), "a small send is taken whole");
  }

  // A wait may only take a client in or see one leave; give up after two quiet seconds.
  std::vector<std::string> received;
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (received.size() < sent.size() && std::chrono::steady_clock::now() < giveUp) {
    auto more = server.lines.waitForLines(100);
    if (!more.empty()) giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    received.insert(received.end(), more.begin(), more.end());
  }
  // Closed only now: a client gone before the server took it could not be told from another user's.
  closeSocket(client);
  korali::fuzz::check(received == sent, "lines received equal lines sent");
  return 0;
}
