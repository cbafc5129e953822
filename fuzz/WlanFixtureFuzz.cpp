// The Wi-Fi fixture file, then every interface's connection and networks as the report asks.
#include "fuzz/FuzzSupport.h"
#include "platform/wlan/WlanBackend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korali::platform;
  const auto backend = openFixtureBackend(korali::fuzz::scratchFile("wifi.txt", korali::fuzz::asText(data, size)));
  if (!backend) return 0;
  std::vector<WLAN_INTERFACE_INFO> interfaces;
  if (backend->enumInterfaces(interfaces) != 0) return 0;
  for (const auto& info : interfaces) {
    WLAN_CONNECTION_ATTRIBUTES connection{};
    backend->currentConnection(info.InterfaceGuid, connection);
    std::vector<WLAN_AVAILABLE_NETWORK> networks;
    backend->availableNetworks(info.InterfaceGuid, networks);
    for (const auto& n : networks) korali::fuzz::check(n.dot11Ssid.uSSIDLength <= 32, "an SSID holds 32 octets at most");
  }
  return 0;
}
