// A loopback server that takes lines from any number of clients, each line ending in
// CR LF (a bare LF is taken too). One thread.
#pragma once

#include <string>
#include <vector>

#include "platform/net/Tcp.h"

namespace korali::platform {

class LineServer {
 public:
  explicit LineServer(SocketHandle listener);  // takes the listening socket over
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

  SocketHandle listener_;
  std::vector<Client> clients_;
};

}  // namespace korali::platform
