// Windows: the TCP table with each connection's owning process, and that process's user. A
// user is told by the last part of its security identifier, its relative id, which is unique
// among the accounts of one machine or domain.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include <vector>

#include "platform/net/SocketOwner.h"

namespace korali::platform {
namespace {

std::optional<unsigned> tokenUser(HANDLE token) {
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return std::nullopt;
  PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  if (!IsValidSid(sid) || *GetSidSubAuthorityCount(sid) == 0) return std::nullopt;
  return static_cast<unsigned>(*GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1u));
}

std::optional<unsigned> processUser(DWORD processId) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return std::nullopt;
  HANDLE token = nullptr;
  std::optional<unsigned> user;
  if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
    user = tokenUser(token);
    CloseHandle(token);
  }
  CloseHandle(process);
  return user;
}

// The process that owns the connection from local to remote (ports and addresses in network
// order); with remote zero, the listener on local.
std::optional<DWORD> owningProcess(const sockaddr_in& local, const sockaddr_in& remote) {
  ULONG size = 0;
  std::vector<BYTE> buffer;
  DWORD result = ERROR_INSUFFICIENT_BUFFER;
  for (int tries = 0; tries < 4 && result == ERROR_INSUFFICIENT_BUFFER; ++tries) {
    buffer.resize(size);
    result = GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_ALL, 0);
  }
  if (result != NO_ERROR) return std::nullopt;
  const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
  const bool listener = remote.sin_port == 0;
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = table->table[i];
    if (static_cast<u_short>(row.dwLocalPort) != local.sin_port) continue;
    if (listener ? row.dwState == MIB_TCP_STATE_LISTEN
                 : row.dwRemoteAddr == remote.sin_addr.s_addr && static_cast<u_short>(row.dwRemotePort) == remote.sin_port &&
                       row.dwLocalAddr == local.sin_addr.s_addr && row.dwState != MIB_TCP_STATE_TIME_WAIT) {
      return row.dwOwningPid;
    }
  }
  return std::nullopt;
}

bool endpoints(SocketHandle socket, sockaddr_in& self, sockaddr_in& peer) {
  int selfSize = sizeof self, peerSize = sizeof peer;
  return getsockname(socket, reinterpret_cast<sockaddr*>(&self), &selfSize) == 0 && self.sin_family == AF_INET &&
         getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 && peer.sin_family == AF_INET;
}

}  // namespace

std::optional<unsigned> peerUser(SocketHandle socket) {
  sockaddr_in self{}, peer{};
  if (!endpoints(socket, self, peer)) return std::nullopt;
  const std::optional<DWORD> process = owningProcess(peer, self);
  if (!process) return std::nullopt;
  return processUser(*process);
}

unsigned ownUser() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return ~0u;
  const std::optional<unsigned> user = tokenUser(token);
  CloseHandle(token);
  return user.value_or(~0u);
}

}  // namespace korali::platform
