// Which user owns the other end of a loopback connection, so that a server and its clients
// can serve only their own user. Linux: the kernel's socket table through sock_diag.
#pragma once

#include <optional>

#include "platform/net/Tcp.h"

namespace korali::platform {

// The user id that owns the socket at the other end of a connected loopback socket; while
// the server has not yet taken the connection, the owner of the server's listening socket.
// Empty when it cannot be told: the peer has closed its end, or the table cannot be read.
std::optional<unsigned> peerUser(SocketHandle socket);

// The user id that owns the sockets this process makes.
unsigned ownUser();

}  // namespace korali::platform
