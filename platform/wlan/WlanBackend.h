// What a source of wireless information answers; the calls of Wlan.h check their arguments,
// own the handles and memory, and trim the records before handing them out. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wlan/Wlan.h"

namespace korali::platform {

class WlanBackend {
 public:
  virtual ~WlanBackend() = default;
  virtual DWORD enumInterfaces(std::vector<WLAN_INTERFACE_INFO>& interfaces) = 0;
  virtual DWORD currentConnection(const GUID& interfaceGuid, WLAN_CONNECTION_ATTRIBUTES& connection) = 0;
  virtual DWORD availableNetworks(const GUID& interfaceGuid, std::vector<WLAN_AVAILABLE_NETWORK>& networks) = 0;
};

// "AA:BB:CC:DD:EE:FF" (either case); false for anything else.
bool parseMacAddress(std::string_view text, std::uint8_t (&octets)[6]);

// The first 32 octets at most.
void setSsid(DOT11_SSID& ssid, std::string_view octets);

// The adapter as udev's hardware database names it ("vendor model"), as Windows describes
// an interface; empty when udev does not know the interface or its model.
std::string hardwareDescription(const std::string& interfaceName);

// A backend that cannot be used says why before it gives nothing: the reason (Portuguese,
// UTF-8) becomes wlanUnavailableReason and goes to standard error, there followed by what the
// system said, which is in the system's own words.
void reportUnavailable(std::string_view reason, std::string_view systemDetail = {});

// Each gives nothing, after reportUnavailable, when its service or file cannot be used.
std::unique_ptr<WlanBackend> openNetworkManagerBackend();
std::unique_ptr<WlanBackend> openNativeWifiBackend();  // Windows (NativeWifi.h)
std::unique_ptr<WlanBackend> openFixtureBackend(std::string_view path);

}  // namespace korali::platform
