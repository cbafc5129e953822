// The wireless service: the six calls a Wi-Fi client of the platform makes (open, list the
// interfaces, query an interface's connection, list the networks it sees, free, close) and
// the records they return, with the names and values of the Windows SDK.
//
// Backends, chosen once per WlanOpenHandle from KORALI_WLAN:
//   nm (default)  NetworkManager over D-Bus on the system bus (DBUS_SYSTEM_BUS_ADDRESS if set,
//                 which tests point at a private bus); it reads what NetworkManager already
//                 holds and never asks for a radio scan. Without NetworkManager the open fails
//                 with ERROR_SERVICE_NOT_ACTIVE, as on a machine without the service.
//   wlanapi       (Windows, its default instead of nm) the native Wi-Fi API of wlanapi.dll;
//                 without the service (or the DLL) the open fails with ERROR_SERVICE_NOT_ACTIVE.
//   file:PATH     a fixture file of interfaces and networks (format in platform/wlan/README.md).
//   none          the open fails with ERROR_SERVICE_NOT_ACTIVE.
//
// Texts are code page 1252 (converted at the edge, unmappable characters become '?'), at most
// 255 characters; SSIDs are raw octets. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korali::platform {

using DWORD = std::uint32_t;
using WlanHandle = std::uintptr_t;  // 0: none

// Result codes (Windows system error codes).
constexpr DWORD kErrorSuccess = 0;
constexpr DWORD kErrorInvalidHandle = 6;
constexpr DWORD kErrorNotSupported = 50;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorServiceNotActive = 1062;
constexpr DWORD kErrorNotFound = 1168;
constexpr DWORD kErrorInvalidState = 5023;  // e.g. the interface is not connected
constexpr DWORD kErrorGenFailure = 31;      // the service gave no usable answer

constexpr DWORD kWlanMaxNameLength = 256;  // including the terminating zero
constexpr DWORD kDot11SsidMaxLength = 32;

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};
  bool operator==(const GUID&) const = default;
};

struct DOT11_SSID {
  DWORD uSSIDLength = 0;  // 0 to 32
  std::uint8_t ucSSID[kDot11SsidMaxLength] = {};
};

using DOT11_AUTH_ALGORITHM = DWORD;
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_80211_OPEN = 1;
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_80211_SHARED_KEY = 2;
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_WPA = 3;
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_WPA_PSK = 4;
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_WPA_NONE = 5;
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_RSNA = 6;
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_RSNA_PSK = 7;
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_WPA3 = 8;  // WPA3-Enterprise 192-bit
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_WPA3_SAE = 9;
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_OWE = 10;
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_WPA3_ENT = 11;
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_IHV_START = 0x80000000;
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_IHV_END = 0xFFFFFFFF;

using DOT11_CIPHER_ALGORITHM = DWORD;
constexpr DOT11_CIPHER_ALGORITHM DOT11_CIPHER_ALGO_NONE = 0x00;
constexpr DOT11_CIPHER_ALGORITHM DOT11_CIPHER_ALGO_WEP40 = 0x01;
constexpr DOT11_CIPHER_ALGORITHM DOT11_CIPHER_ALGO_TKIP = 0x02;
constexpr DOT11_CIPHER_ALGORITHM DOT11_CIPHER_ALGO_CCMP = 0x04;
constexpr DOT11_CIPHER_ALGORITHM DOT11_CIPHER_ALGO_WEP104 = 0x05;
constexpr DOT11_CIPHER_ALGORITHM DOT11_CIPHER_ALGO_WPA_USE_GROUP = 0x100;
constexpr DOT11_CIPHER_ALGORITHM DOT11_CIPHER_ALGO_RSN_USE_GROUP = 0x100;
constexpr DOT11_CIPHER_ALGORITHM DOT11_CIPHER_ALGO_WEP = 0x101;
constexpr DOT11_CIPHER_ALGORITHM DOT11_CIPHER_ALGO_IHV_START = 0x80000000;
constexpr DOT11_CIPHER_ALGORITHM DOT11_CIPHER_ALGO_IHV_END = 0xFFFFFFFF;

struct WLAN_INTERFACE_INFO {
  GUID InterfaceGuid;
  std::string strInterfaceDescription;
};

struct WLAN_INTERFACE_INFO_LIST {
  DWORD dwNumberOfItems = 0;
  DWORD dwIndex = 0;
  std::vector<WLAN_INTERFACE_INFO> InterfaceInfo;  // dwNumberOfItems entries
};

struct WLAN_ASSOCIATION_ATTRIBUTES {
  DOT11_SSID dot11Ssid;
  std::uint8_t dot11Bssid[6] = {};
  DWORD wlanSignalQuality = 0;  // 0 to 100
};

struct WLAN_CONNECTION_ATTRIBUTES {
  std::string strProfileName;
  WLAN_ASSOCIATION_ATTRIBUTES wlanAssociationAttributes;
};

struct WLAN_AVAILABLE_NETWORK {
  std::string strProfileName;  // empty: no saved profile
  DOT11_SSID dot11Ssid;
  DWORD wlanSignalQuality = 0;  // 0 to 100
  DWORD bSecurityEnabled = 0;
  DOT11_AUTH_ALGORITHM dot11DefaultAuthAlgorithm = 0;
  DOT11_CIPHER_ALGORITHM dot11DefaultCipherAlgorithm = 0;
};

struct WLAN_AVAILABLE_NETWORK_LIST {
  DWORD dwNumberOfItems = 0;
  DWORD dwIndex = 0;
  std::vector<WLAN_AVAILABLE_NETWORK> Network;  // dwNumberOfItems entries
};

enum WLAN_INTF_OPCODE : DWORD { wlan_intf_opcode_current_connection = 7 };
enum WLAN_OPCODE_VALUE_TYPE : DWORD { wlan_opcode_value_type_query_only = 0 };

constexpr DWORD WLAN_AVAILABLE_NETWORK_INCLUDE_ALL_ADHOC_PROFILES = 1;
constexpr DWORD WLAN_AVAILABLE_NETWORK_INCLUDE_ALL_MANUAL_HIDDEN_PROFILES = 2;

// Client versions 1 and 2 (negotiated: the same). reserved must be null.
DWORD WlanOpenHandle(DWORD clientVersion, void* reserved, DWORD* negotiatedVersion,
                     WlanHandle* clientHandle);
// Why the last WlanOpenHandle found no service, for the user: Portuguese, code page 1252.
// Empty after an open that succeeded, and for KORALI_WLAN=none, which asks for no service.
std::string wlanUnavailableReason();
DWORD WlanCloseHandle(WlanHandle clientHandle, void* reserved);

// The returned blocks belong to the caller until WlanFreeMemory (which ignores pointers it
// did not hand out); they outlive the handle.
DWORD WlanEnumInterfaces(WlanHandle clientHandle, void* reserved,
                         WLAN_INTERFACE_INFO_LIST** interfaceList);

// Only wlan_intf_opcode_current_connection: data is a WLAN_CONNECTION_ATTRIBUTES and dataSize
// its sizeof. Fails with ERROR_INVALID_STATE when the interface is not connected, with
// ERROR_NOT_FOUND for a GUID the service does not know.
DWORD WlanQueryInterface(WlanHandle clientHandle, const GUID* interfaceGuid, WLAN_INTF_OPCODE opCode,
                         void* reserved, DWORD* dataSize, void** data,
                         WLAN_OPCODE_VALUE_TYPE* opcodeValueType);

// One entry per network (SSID and security), with the strongest signal of its access points.
DWORD WlanGetAvailableNetworkList(WlanHandle clientHandle, const GUID* interfaceGuid, DWORD flags,
                                  void* reserved, WLAN_AVAILABLE_NETWORK_LIST** networkList);

void WlanFreeMemory(void* memory);

}  // namespace korali::platform
