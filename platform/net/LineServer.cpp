/*
 * Serves several clients from one poll over the listener and their sockets. Each wait reads the
 * clients first, cutting their bytes into lines and keeping an unfinished tail for each, then
 * takes at most one new connection, which is kept or closed by who owns its other end.
 */
#include "platform/net/LineServer.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include "platform/net/SocketOwner.h"

namespace korali::platform {
namespace {

int pollSockets(std::vector<pollfd>& watched, int timeoutMs) {
#ifdef _WIN32
  return ::WSAPoll(watched.data(), static_cast<ULONG>(watched.size()), timeoutMs);
#else
  return ::poll(watched.data(), watched.size(), timeoutMs);
#endif
}

}  // namespace

LineServer::LineServer(SocketHandle listener, RefusalSink refused) : listener_(listener), refused_(refused) {}

LineServer::~LineServer() {
  for (const Client& client : clients_) closeSocket(client.socket);
  closeSocket(listener_);
}

std::vector<std::string> LineServer::waitForLines(int timeoutMs) {
  std::vector<pollfd> watched{{listener_, POLLIN, 0}};
  for (const Client& client : clients_) watched.push_back({client.socket, POLLIN, 0});
  std::vector<std::string> lines;
  if (pollSockets(watched, timeoutMs) <= 0) return lines;  // EINTR too: a signal ends the wait

  // Clients first, by the poll's snapshot: the list changes below.
  std::vector<Client> kept;
  for (std::size_t i = 0; i < clients_.size(); ++i) {
    // Entry 0 is the listener, so client i is at i + 1. A hang-up or error counts as an event too,
    // and the failed read then drops the client.
    const bool open = watched[i + 1].revents == 0 || takeBytes(clients_[i], lines);
    if (open) {
      kept.push_back(std::move(clients_[i]));
    } else {
      closeSocket(clients_[i].socket);
    }
  }
  clients_ = std::move(kept);
  if (watched[0].revents & POLLIN) {
    const SocketHandle client = acceptClient(listener_, 0);
    if (client != kNoSocket) admit(client);
  }
  return lines;
}

void LineServer::admit(SocketHandle client) {
  const std::optional<unsigned> owner = peerUser(client);
  // An empty owner equals no user id, so a client whose owner is unknown is not admitted.
  if (owner == ownUser()) {
    clients_.push_back({client, {}});
    return;
  }
  // A probe that only connected is no intruder; it says nothing that could be refused.
  if (owner || !leftWithoutSending(client)) refused_(peerPort(client), owner);
  closeSocket(client);
}

// Reads what the client sent; false when it has gone.
bool LineServer::takeBytes(Client& client, std::vector<std::string>& lines) {
  // Bytes kept from earlier hold no line feed, so only new ones are searched: with "ab" pending
  // and "c\r\nd" arriving, the scan starts at 2, finds the feed at 4, gives "abc" and keeps "d".
  const std::size_t scanFrom = client.pending.size();
  if (receiveSome(client.socket, client.pending, 0) <= 0) return false;
  std::size_t start = 0;
  for (std::size_t end = client.pending.find('\n', scanFrom); end != std::string::npos;
       end = client.pending.find('\n', start)) {
    std::size_t stop = end;
    if (stop > start && client.pending[stop - 1] == '\r') --stop;
    lines.push_back(client.pending.substr(start, stop - start));
    start = end + 1;
  }
  client.pending.erase(0, start);
  // Checked after the complete lines are cut out, so only an unfinished tail counts; 65536 bytes
  // still wait, 65537 are handed over.
  if (client.pending.size() > kMaxLine) {
    lines.push_back(std::move(client.pending));
    client.pending.clear();
  }
  return true;
}

}  // namespace korali::platform
