// Windows: the TCP table with each connection's owning process, and that process's user. A
// user is told by the last part of its security identifier, its relative id, which is unique
// among the accounts of one machine or domain. Wine's table names no owning process; there the
// host's own table, seen through Wine's Z: drive, tells each socket's host user, and users are
// host user ids.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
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

bool underWine() {
  static const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

// The host's table: "sl local rem st ... uid ...", addresses as 8 hexadecimal digits of the
// address as stored and 4 of the port. A connection not yet accepted names no owner (SYN_RECV,
// 03): it is its listener's (LISTEN, 0A); what is left of a closed end (TIME_WAIT, 06) has none.
std::optional<unsigned> hostSocketUser(const sockaddr_in& local, const sockaddr_in& remote) {
  std::ifstream table("Z:\\proc\\net\\tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    unsigned localAddress = 0, localPort = 0, remoteAddress = 0, remotePort = 0, state = 0, uid = 0;
    if (std::sscanf(line.c_str(), " %*u: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %u", &localAddress, &localPort,
                    &remoteAddress, &remotePort, &state, &uid) != 6 ||
        localAddress != local.sin_addr.s_addr || localPort != ntohs(local.sin_port) ||
        remoteAddress != remote.sin_addr.s_addr || remotePort != ntohs(remote.sin_port)) {
      continue;
    }
    if (state == 0x03) return hostSocketUser(local, sockaddr_in{});
    if (state == 0x06) return std::nullopt;
    return uid;
  }
  return std::nullopt;
}

std::optional<unsigned> hostUser() {
  std::ifstream status("Z:\\proc\\self\\status");
  std::string line;
  unsigned real = 0, effective = 0;
  while (std::getline(status, line)) {
    if (std::sscanf(line.c_str(), "Uid: %u %u", &real, &effective) == 2) return effective;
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
  if (underWine()) return hostSocketUser(peer, self);
  const std::optional<DWORD> process = owningProcess(peer, self);
  if (!process) return std::nullopt;
  return processUser(*process);
}

unsigned ownUser() {
  if (underWine()) return hostUser().value_or(~0u);
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return ~0u;
  const std::optional<unsigned> user = tokenUser(token);
  CloseHandle(token);
  return user.value_or(~0u);
}

}  // namespace korali::platform
