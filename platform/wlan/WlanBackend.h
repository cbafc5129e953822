// What a source of wireless information answers; the calls of Wlan.h check their arguments,
// own the handles and memory, and trim the records before handing them out. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wlan/Wlan.h"
#include "platform/wlan/WlanJoin.h"

struct sd_bus;  // sd-bus's connection, for the NetworkManager backend

namespace korali::platform {

// Joining, leaving and forgetting networks and their signal (WlanJoin.h).
class WlanJoinBackend {
 public:
  virtual ~WlanJoinBackend() = default;
  virtual DWORD connect(const GUID& interfaceGuid, const WLAN_CONNECTION_PARAMETERS& parameters) = 0;
  virtual DWORD disconnect(const GUID& interfaceGuid) = 0;
  virtual DWORD deleteProfile(const GUID& interfaceGuid, const std::string& profileName) = 0;
  virtual DWORD scan(const GUID& interfaceGuid) = 0;
  virtual DWORD bssList(const GUID& interfaceGuid, const DOT11_SSID* ssid, std::vector<WLAN_BSS_ENTRY>& entries) = 0;
  virtual DWORD securitySettings(DWORD& grantedAccess, std::string& reason) = 0;
  virtual DWORD setKeyRequest(WlanKeyRequest request, void* context) = 0;
  // Handles what the service sent, waiting up to waitMs for it; the caller delivers the
  // notifications it gives.
  struct Notification {
    DWORD code = 0;
    GUID interfaceGuid;
    WLAN_CONNECTION_NOTIFICATION_DATA data;
  };
  virtual DWORD pump(DWORD waitMs, std::vector<Notification>& notifications) = 0;
};

class WlanBackend {
 public:
  virtual ~WlanBackend() = default;
  virtual DWORD enumInterfaces(std::vector<WLAN_INTERFACE_INFO>& interfaces) = 0;
  virtual DWORD currentConnection(const GUID& interfaceGuid, WLAN_CONNECTION_ATTRIBUTES& connection) = 0;
  virtual DWORD availableNetworks(const GUID& interfaceGuid, std::vector<WLAN_AVAILABLE_NETWORK>& networks) = 0;
  virtual WlanJoinBackend& joining() = 0;
};

// The backend of an open handle; null for any other.
WlanBackend* backendOf(WlanHandle handle);

// Keeps a block handed to the caller until WlanFreeMemory.
void keepUntilFreed(std::shared_ptr<void> block);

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

// NetworkManager's side of joining on the backend's bus; devicePath gives the D-Bus path of
// an interface (empty when there is none).
std::unique_ptr<WlanJoinBackend> networkManagerJoining(::sd_bus* bus,
                                                       std::function<std::string(const GUID&)> devicePath);

}  // namespace korali::platform
