// Windows: Winsock 2 (WSAPoll needs it), started once on first use and left running.
#include <winsock2.h>

#include "platform/net/Tcp.h"

namespace korali::platform {
namespace {

// The local static runs WSAStartup once, even if several threads come first together, and keeps
// the answer: after a failure, each later attempt to make a socket gives kNoSocket.
bool winsockStarted() {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A timeout of 0 only looks. Hang-ups and errors make the socket ready too, so a caller that must
// tell them from data passes revents; a failed WSAPoll counts as not ready.
bool waitFor(SocketHandle socket, short events, int timeoutMs, short* revents = nullptr) {
  WSAPOLLFD entry{socket, events, 0};
  const int ready = WSAPoll(&entry, 1, timeoutMs);
  if (revents) *revents = entry.revents;
  return ready > 0;
}

std::uint16_t portOf(SocketHandle socket, int(WSAAPI* end)(SOCKET, sockaddr*, int*)) {
  sockaddr_in address{};
  int size = sizeof address;
  if (end(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

// Not inherited by child processes, as SOCK_CLOEXEC on Linux.
SocketHandle newStreamSocket() {
  if (!winsockStarted()) return kNoSocket;
  // INVALID_SOCKET has all bits set, as kNoSocket does, so a failure reaches the callers' check
  // unchanged.
  return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

}  // namespace

SocketHandle connectLoopback(std::uint16_t port) {
  const SocketHandle socket = newStreamSocket();
  if (socket == kNoSocket) return kNoSocket;
  const sockaddr_in address = loopback(port);
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    closesocket(socket);
    return kNoSocket;
  }
  // Winsock takes this limit as a DWORD of milliseconds, where Linux takes a timeval.
  const DWORD sendLimitMs = 1000;
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendLimitMs), sizeof sendLimitMs);
  return socket;
}

// Winsock raises no signal for a peer that has gone, so no flag is needed here; the error comes
// back as -1.
long sendOnce(SocketHandle socket, std::string_view bytes) {
  const int sent = ::send(socket, bytes.data(), static_cast<int>(bytes.size()), 0);
  return sent == SOCKET_ERROR ? -1 : sent;
}

void closeSocket(SocketHandle socket) {
  // The handle is unsigned here, so it is compared with kNoSocket; a test for negative values
  // would never hold.
  if (socket != kNoSocket) closesocket(socket);
}

SocketHandle listenLoopback(std::uint16_t port) {
  const SocketHandle socket = newStreamSocket();
  if (socket == kNoSocket) return kNoSocket;
  // Without it another program could bind the same port and take our clients.
  const BOOL on = TRUE;
  setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  const sockaddr_in address = loopback(port);
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(socket, 16) != 0) {
    closesocket(socket);
    return kNoSocket;
  }
  return socket;
}

std::uint16_t localPort(SocketHandle socket) { return portOf(socket, ::getsockname); }

std::uint16_t peerPort(SocketHandle socket) { return portOf(socket, ::getpeername); }

SocketHandle acceptClient(SocketHandle listener, int timeoutMs) {
  // A connection waiting to be accepted makes the listener readable, so accept is called only when
  // there is one to take.
  if (!waitFor(listener, POLLRDNORM, timeoutMs)) return kNoSocket;
  const SocketHandle client = ::accept(listener, nullptr, nullptr);
  if (client == INVALID_SOCKET) return kNoSocket;
  // accept has no flag for this, so inheritance is switched off afterwards; a child holding a copy
  // would keep the connection open after it is closed here.
  SetHandleInformation(reinterpret_cast<HANDLE>(client), HANDLE_FLAG_INHERIT, 0);
  return client;
}

bool peerClosed(SocketHandle socket) {
  short revents = 0;
  // Nothing to report within a wait of 0 means that the peer is still there.
  if (!waitFor(socket, POLLRDNORM, 0, &revents)) return false;
  // These flags settle it even when bytes are still unread; without them, only a peek that finds
  // the end of the stream counts as closed.
  if (revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  return leftWithoutSending(socket);
}

// Readable with nothing to read is a closed end; the wait of 0 keeps the peek from blocking.
bool leftWithoutSending(SocketHandle socket) {
  if (!waitFor(socket, POLLRDNORM, 0)) return false;
  char byte;
  return ::recv(socket, &byte, 1, MSG_PEEK) == 0;
}

long receiveSome(SocketHandle socket, std::string& out, int timeoutMs) {
  // The wait comes first because recv on this blocking socket has no time limit of its own.
  if (!waitFor(socket, POLLRDNORM, timeoutMs)) return -1;
  char buffer[4096];
  const int count = ::recv(socket, buffer, sizeof buffer, 0);
  if (count > 0) out.append(buffer, static_cast<std::size_t>(count));
  // A count of 0 passes through as the peer's close and stays distinct from -1.
  return count == SOCKET_ERROR ? -1 : count;
}

}  // namespace korali::platform
