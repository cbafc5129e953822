// A loopback server that takes lines from any number of clients of its own user, each line
// ending in CR LF (a bare LF is taken too). One thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/net/Tcp.h"

namespace korali::platform {

// Told of each client refused: its port and, when known, the user id that owns it.
using RefusalSink = void (*)(std::uint16_t peerPort, std::optional<unsigned> peerUser);

class LineServer {
 public:
  // Takes the listening socket over. Only clients whose socket belongs to this process's
  // user are served; any other, and one whose owner can no longer be told because it has
  // closed its end, is closed unread and handed to refused. One that left without sending
  // anything is just closed.
  LineServer(SocketHandle listener, RefusalSink refused);
  ~LineServer();
  LineServer(const LineServer&) = delete;
  LineServer& operator=(const LineServer&) = delete;

  // Waits up to timeoutMs (-1: no limit) for clients and their bytes; the lines completed
  // meanwhile, without their line ends, in order of arrival. A text longer than
  // kMaxLine without a line end counts as a line, so a client cannot fill the memory.
  std::vector<std::string> waitForLines(int timeoutMs);

  static constexpr std::size_t kMaxLine = 64 * 1024;

 private:
  struct Client {
    SocketHandle socket;
    std::string pending;
  };
  bool takeBytes(Client& client, std::vector<std::string>& lines);
  void admit(SocketHandle client);

  SocketHandle listener_;
  RefusalSink refused_;
  std::vector<Client> clients_;
};

}  // namespace korali::platform
