#include "platform/net/SocketOwner.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace korali::platform {
namespace {

// The kernel names no owner (user id 0) for two kinds of entry: a connection the listener has
// not finished taking (state SYN_RECV), and what is left of a closed end (the time-wait timer).
constexpr int kTimeWaitTimer = 3;

struct TableEntry {
  int state;
  int timer;
  unsigned user;
};

struct Request {
  nlmsghdr header;
  inet_diag_req_v2 body;
};

Request exactLookup(const sockaddr_in& local, const sockaddr_in& remote) {
  Request request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.body.sdiag_family = AF_INET;
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = ~0U;
  request.body.id.idiag_sport = local.sin_port;
  request.body.id.idiag_src[0] = local.sin_addr.s_addr;
  request.body.id.idiag_dport = remote.sin_port;
  request.body.id.idiag_dst[0] = remote.sin_addr.s_addr;
  request.body.id.idiag_cookie[0] = request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  return request;
}

std::optional<TableEntry> readAnswer(int diag) {
  alignas(nlmsghdr) char buffer[8192];
  ssize_t size;
  do {
    size = ::recv(diag, buffer, sizeof buffer, 0);
  } while (size < 0 && errno == EINTR);
  if (size < 0) return std::nullopt;
  const auto* header = reinterpret_cast<const nlmsghdr*>(buffer);
  if (!NLMSG_OK(header, static_cast<unsigned>(size)) || header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
      header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
    return std::nullopt;  // NLMSG_ERROR: no such socket
  }
  const auto* entry = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
  return TableEntry{entry->idiag_state, entry->idiag_timer, entry->idiag_uid};
}

// The socket bound to local and connected to remote; with remote all zero, the listener
// that takes connections to local.
std::optional<TableEntry> findSocket(const sockaddr_in& local, const sockaddr_in& remote) {
  const int diag = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (diag < 0) return std::nullopt;
  const Request request = exactLookup(local, remote);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::optional<TableEntry> found;
  if (::sendto(diag, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) ==
      static_cast<ssize_t>(sizeof request)) {
    found = readAnswer(diag);
  }
  ::close(diag);
  return found;
}

bool endpoints(SocketHandle socket, sockaddr_in& self, sockaddr_in& peer) {
  socklen_t selfSize = sizeof self, peerSize = sizeof peer;
  return ::getsockname(socket, reinterpret_cast<sockaddr*>(&self), &selfSize) == 0 && self.sin_family == AF_INET &&
         ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 && peer.sin_family == AF_INET;
}

}  // namespace

std::optional<unsigned> peerUser(SocketHandle socket) {
  sockaddr_in self{}, peer{};
  if (!endpoints(socket, self, peer)) return std::nullopt;
  std::optional<TableEntry> found = findSocket(peer, self);
  // A connection not yet taken is its listener's, whose owner the kernel does name.
  if (found && found->state == TCP_SYN_RECV) found = findSocket(peer, sockaddr_in{});
  if (!found || found->timer == kTimeWaitTimer) return std::nullopt;
  return found->user;
}

unsigned ownUser() { return ::geteuid(); }

}  // namespace korali::platform
