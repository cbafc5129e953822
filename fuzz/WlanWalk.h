// What the report asks a wireless backend, in its order: the interfaces, then each one's
// connection and networks. Shared by the Wi-Fi harnesses.
#pragma once

#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/wlan/WlanBackend.h"

namespace korali::fuzz {

inline void walkBackend(platform::WlanBackend& backend) {
  using namespace korali::platform;
  std::vector<WLAN_INTERFACE_INFO> interfaces;
  if (backend.enumInterfaces(interfaces) != kErrorSuccess) return;
  for (const auto& info : interfaces) {
    WLAN_CONNECTION_ATTRIBUTES connection{};
    backend.currentConnection(info.InterfaceGuid, connection);
    std::vector<WLAN_AVAILABLE_NETWORK> networks;
    backend.availableNetworks(info.InterfaceGuid, networks);
    for (const auto& n : networks) check(n.dot11Ssid.uSSIDLength <= 32, "an SSID holds 32 octets at most");
  }
}

}  // namespace korali::fuzz
