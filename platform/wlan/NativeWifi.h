// The native Wi-Fi API of Windows (wlanapi.dll) as a Wi-Fi backend. Its answers are taken in
// the SDK's own binary layout, declared here without Windows headers (WCHAR as char16_t), and
// its calls go through a table, so that recorded answers can stand for the DLL: in tests, on
// Linux, and under Wine, which lists no wireless interfaces. Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/wlan/WlanBackend.h"

namespace korali::platform::nativewifi {

using ClientHandle = std::uintptr_t;  // the SDK's HANDLE

constexpr DWORD kInterfaceStateConnected = 1;  // wlan_interface_state_connected

struct InterfaceRecord {  // WLAN_INTERFACE_INFO
  GUID InterfaceGuid;
  char16_t strInterfaceDescription[kWlanMaxNameLength];
  DWORD isState;
};

struct InterfaceList {  // WLAN_INTERFACE_INFO_LIST: dwNumberOfItems entries follow
  DWORD dwNumberOfItems;
  DWORD dwIndex;
  InterfaceRecord InterfaceInfo[1];
};

struct AssociationRecord {  // WLAN_ASSOCIATION_ATTRIBUTES
  DOT11_SSID dot11Ssid;
  DWORD dot11BssType;
  std::uint8_t dot11Bssid[6];
  DWORD dot11PhyType;
  DWORD uDot11PhyIndex;
  DWORD wlanSignalQuality;
  DWORD ulRxRate;
  DWORD ulTxRate;
};

struct SecurityRecord {  // WLAN_SECURITY_ATTRIBUTES
  DWORD bSecurityEnabled;
  DWORD bOneXEnabled;
  DOT11_AUTH_ALGORITHM dot11AuthAlgorithm;
  DOT11_CIPHER_ALGORITHM dot11CipherAlgorithm;
};

struct ConnectionRecord {  // WLAN_CONNECTION_ATTRIBUTES
  DWORD isState;
  DWORD wlanConnectionMode;
  char16_t strProfileName[kWlanMaxNameLength];
  AssociationRecord wlanAssociationAttributes;
  SecurityRecord wlanSecurityAttributes;
};

struct NetworkRecord {  // WLAN_AVAILABLE_NETWORK
  char16_t strProfileName[kWlanMaxNameLength];
  DOT11_SSID dot11Ssid;
  DWORD dot11BssType;
  DWORD uNumberOfBssids;
  DWORD bNetworkConnectable;
  DWORD wlanNotConnectableReason;
  DWORD uNumberOfPhyTypes;
  DWORD dot11PhyTypes[8];
  DWORD bMorePhyTypes;
  DWORD wlanSignalQuality;
  DWORD bSecurityEnabled;
  DOT11_AUTH_ALGORITHM dot11DefaultAuthAlgorithm;
  DOT11_CIPHER_ALGORITHM dot11DefaultCipherAlgorithm;
  DWORD dwFlags;
  DWORD dwReserved;
};

struct NetworkList {  // WLAN_AVAILABLE_NETWORK_LIST: dwNumberOfItems entries follow
  DWORD dwNumberOfItems;
  DWORD dwIndex;
  NetworkRecord Network[1];
};

// The calls, as the SDK's of the same name without their reserved arguments. Every block
// handed out is given back to freeMemory.
struct Calls {
  DWORD (*openHandle)(DWORD clientVersion, DWORD* negotiatedVersion, ClientHandle* handle);
  DWORD (*closeHandle)(ClientHandle handle);
  DWORD (*enumInterfaces)(ClientHandle handle, InterfaceList** list);
  // WlanQueryInterface with wlan_intf_opcode_current_connection.
  DWORD (*queryCurrentConnection)(ClientHandle handle, const GUID* interfaceGuid, DWORD* dataSize,
                                  ConnectionRecord** data);
  DWORD (*getAvailableNetworkList)(ClientHandle handle, const GUID* interfaceGuid, DWORD flags,
                                   NetworkList** list);
  void (*freeMemory)(void* memory);
};

// A WCHAR[256] text up to its terminating zero (all 256 when there is none) in code page
// 1252, characters it lacks as '?'.
std::string nameFromWide(const char16_t (&name)[kWlanMaxNameLength]);

// A backend over the calls: nothing, after reportUnavailable, when the open fails. The calls
// must outlive it.
std::unique_ptr<WlanBackend> openBackend(const Calls& calls);

}  // namespace korali::platform::nativewifi
