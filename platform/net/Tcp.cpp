/*
 * Wraps POSIX stream sockets on the loopback address as plain descriptors, for the connecting and
 * the listening side alike. Accepting and receiving first wait in poll, which gives both the same
 * timeout, and then make the call itself. A function that fails after opening a socket closes it
 * before returning, so a caller owns only the handles it is given.
 */
#include "platform/net/Tcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace korali::platform {
namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// True on a hang-up or error as well, which poll reports unasked; the accept or recv that follows
// then gives the actual result.
bool waitReadable(SocketHandle socket, int timeoutMs) {
  pollfd entry{socket, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// The port of one end of the socket: getsockname for this end, getpeername for the other.
std::uint16_t portOf(SocketHandle socket, int (*end)(int, sockaddr*, socklen_t*)) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (end(socket, reinterpret_cast<sockaddr*>(&address), &size) < 0) return 0;
  return ntohs(address.sin_port);
}

// Close-on-exec is set in the creating call, so no child started in between can inherit the
// socket.
SocketHandle newStreamSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP); }

}  // namespace

SocketHandle connectLoopback(std::uint16_t port) {
  const SocketHandle socket = newStreamSocket();
  if (socket < 0) return kNoSocket;
  const sockaddr_in address = loopback(port);
  int result;
  do {
    result = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    ::close(socket);
    return kNoSocket;
  }
  // One second and no microseconds; a send that finds no room by then returns what it had taken,
  // or -1.
  const timeval sendLimit{1, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
  return socket;
}

long sendOnce(SocketHandle socket, std::string_view bytes) {
  // MSG_NOSIGNAL: without it a server that went away would end the whole program by SIGPIPE.
  return ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void closeSocket(SocketHandle socket) {
  if (socket >= 0) ::close(socket);
}

SocketHandle listenLoopback(std::uint16_t port) {
  const SocketHandle socket = newStreamSocket();
  if (socket < 0) return kNoSocket;
  // Allows binding while connections of an earlier run are still in time-wait; without it a quick
  // restart could fail.
  const int on = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in address = loopback(port);
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 || ::listen(socket, 16) < 0) {
    ::close(socket);
    return kNoSocket;
  }
  return socket;
}

std::uint16_t localPort(SocketHandle socket) { return portOf(socket, ::getsockname); }

std::uint16_t peerPort(SocketHandle socket) { return portOf(socket, ::getpeername); }

SocketHandle acceptClient(SocketHandle listener, int timeoutMs) {
  if (!waitReadable(listener, timeoutMs)) return kNoSocket;
  const SocketHandle client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  return client < 0 ? kNoSocket : client;
}

bool peerClosed(SocketHandle socket) {
  // POLLRDHUP shows the peer's close even while its last bytes are unread; a peek alone would find
  // those bytes and miss it.
  pollfd entry{socket, POLLIN | POLLRDHUP, 0};
  if (::poll(&entry, 1, 0) <= 0) return false;
  if (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return true;
  return leftWithoutSending(socket);
}

// The peek gives 0 only at the end of the stream: a waiting byte gives 1 and stays queued, an open
// but silent peer gives -1.
bool leftWithoutSending(SocketHandle socket) {
  char byte;
  return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// Takes at most 4096 bytes a call, the rest staying in the socket for the next one; out is left
// alone on timeout, error or close.
long receiveSome(SocketHandle socket, std::string& out, int timeoutMs) {
  if (!waitReadable(socket, timeoutMs)) return -1;
  char buffer[4096];
  ssize_t count;
  do {
    count = ::recv(socket, buffer, sizeof buffer, 0);
  } while (count < 0 && errno == EINTR);
  if (count > 0) out.append(buffer, static_cast<std::size_t>(count));
  return count;
}

}  // namespace korali::platform
