// TCP stream sockets on the loopback interface (127.0.0.1): the braille link and its server.
// Calls on one socket belong to one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korali::platform {

#ifdef _WIN32
using SocketHandle = std::uintptr_t;  // a Winsock SOCKET
inline constexpr SocketHandle kNoSocket = ~SocketHandle{0};
#else
using SocketHandle = int;
inline constexpr SocketHandle kNoSocket = -1;
#endif

// A connected socket, or kNoSocket when nothing listens on the port (nothing is left open).
// Sends on it wait at most a second for room, so a stalled peer cannot hold the caller forever.
SocketHandle connectLoopback(std::uint16_t port);

// One send call with the whole text; the number of bytes it took, or -1. A peer that has
// gone gives -1, never a signal that would end the program.
long sendOnce(SocketHandle socket, std::string_view bytes);

void closeSocket(SocketHandle socket);

// True when the peer of a connected socket has closed it (or it broke); never waits. Bytes
// the peer sent are left unread.
bool peerClosed(SocketHandle socket);

// True when the peer of a connected socket has closed it without sending a byte; never waits.
bool leftWithoutSending(SocketHandle socket);

// A listening socket on the port (0: any free port), or kNoSocket.
SocketHandle listenLoopback(std::uint16_t port);
std::uint16_t localPort(SocketHandle socket);  // 0 when unknown
std::uint16_t peerPort(SocketHandle socket);   // 0 when unknown

// Waits up to timeoutMs (-1: no limit) for a client; kNoSocket when none came.
SocketHandle acceptClient(SocketHandle listener, int timeoutMs);

// Waits up to timeoutMs for bytes and appends what arrived to out: the count, 0 when the
// peer closed the connection, -1 on timeout or error.
long receiveSome(SocketHandle socket, std::string& out, int timeoutMs);

}  // namespace korali::platform
