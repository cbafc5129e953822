// The native Wi-Fi API of Windows (wlanapi.dll) as a Wi-Fi backend. Its answers are taken in
// the SDK's own binary layout, declared here without Windows headers (WCHAR as char16_t), and
// its calls go through a table, so that recorded answers can stand for the DLL: in tests, on
// Linux, and under Wine, which lists no wireless interfaces. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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

struct ProfileRecord {  // WLAN_PROFILE_INFO
  char16_t strProfileName[kWlanMaxNameLength];
  DWORD dwFlags;
};

struct ProfileList {  // WLAN_PROFILE_INFO_LIST: dwNumberOfItems entries follow
  DWORD dwNumberOfItems;
  DWORD dwIndex;
  ProfileRecord ProfileInfo[1];
};

struct BssRecord {  // WLAN_BSS_ENTRY
  DOT11_SSID dot11Ssid;
  DWORD uPhyId;
  std::uint8_t dot11Bssid[6];
  DWORD dot11BssType;
  DWORD dot11BssPhyType;
  std::int32_t lRssi;
  DWORD uLinkQuality;
  std::uint8_t bInRegDomain;
  std::uint16_t usBeaconPeriod;
  std::uint64_t ullTimestamp;
  std::uint64_t ullHostTimestamp;
  std::uint16_t usCapabilityInformation;
  DWORD ulChCenterFrequency;
  DWORD uRateSetLength;  // WLAN_RATE_SET
  std::uint16_t usRateSet[126];
  DWORD ulIeOffset;
  DWORD ulIeSize;
};

struct BssList {  // WLAN_BSS_LIST: dwNumberOfItems entries follow
  DWORD dwTotalSize;
  DWORD dwNumberOfItems;
  BssRecord wlanBssEntries[1];
};

struct NotificationRecord {  // WLAN_NOTIFICATION_DATA
  DWORD NotificationSource;
  DWORD NotificationCode;
  GUID InterfaceGuid;
  DWORD dwDataSize;
  void* pData;
};

struct ConnectionNotificationRecord {  // WLAN_CONNECTION_NOTIFICATION_DATA; the profile's XML follows
  DWORD wlanConnectionMode;
  char16_t strProfileName[kWlanMaxNameLength];
  DOT11_SSID dot11Ssid;
  DWORD dot11BssType;
  DWORD bSecurityEnabled;
  DWORD wlanReasonCode;
  DWORD dwFlags;
  char16_t strProfileXml[1];
};

// The media-specific module's notifications of an attempt's steps.
constexpr DWORD kWlanNotificationSourceMsm = 0x10;
constexpr DWORD kMsmAuthenticating = 3;  // wlan_notification_msm_authenticating

// Reasons the service gives (WLAN_REASON_CODE_*).
constexpr DWORD kReasonNotVisible = 0x28002;
constexpr DWORD kReasonNetworkNotAvailable = 0x2800B;
constexpr DWORD kReasonKeyMismatch = 0x2800D;
constexpr DWORD kReasonMsmSecurityFailure = 0x38005;
constexpr DWORD kReasonMsmSecurityTimeout = 0x38006;
constexpr DWORD kReasonMsmsecFirst = 0x40000;  // the security module's own range
constexpr DWORD kReasonMsmsecLast = 0x4FFFF;
constexpr DWORD kReasonPskMismatchSuspected = 0x48014;

// SDK values of WlanJoin.h's names that differ from them.
constexpr DWORD kSecureInterfaceProperties = 6;  // wlan_secure_interface_properties
constexpr DWORD kSecureAddNewAllUserProfiles = 9;
constexpr DWORD kProfileUser = 2;  // WLAN_PROFILE_USER: the profile is this user's alone

using NotificationCallback = void (*)(const NotificationRecord* data, void* context);

// The calls, as the SDK's of the same name without their reserved arguments. Every block
// handed out is given back to freeMemory. Notifications come on a thread of the service's.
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
  // WlanConnect with an infrastructure network and no BSSID list.
  DWORD (*connect)(ClientHandle handle, const GUID* interfaceGuid, DWORD mode, const char16_t* profile,
                   const DOT11_SSID* ssid);
  DWORD (*disconnect)(ClientHandle handle, const GUID* interfaceGuid);
  // WlanSetProfile with no all-user security descriptor, overwriting one of the same name.
  DWORD (*setProfile)(ClientHandle handle, const GUID* interfaceGuid, DWORD flags, const char16_t* profileXml,
                      DWORD* reasonCode);
  DWORD (*getProfileList)(ClientHandle handle, const GUID* interfaceGuid, ProfileList** list);
  DWORD (*getProfile)(ClientHandle handle, const GUID* interfaceGuid, const char16_t* name, char16_t** profileXml);
  DWORD (*deleteProfile)(ClientHandle handle, const GUID* interfaceGuid, const char16_t* name);
  DWORD (*scan)(ClientHandle handle, const GUID* interfaceGuid);
  // WlanGetNetworkBssList of every SSID.
  DWORD (*getNetworkBssList)(ClientHandle handle, const GUID* interfaceGuid, BssList** list);
  DWORD (*registerNotification)(ClientHandle handle, DWORD sources, NotificationCallback callback, void* context);
  DWORD (*getSecuritySettings)(ClientHandle handle, DWORD securableObject, DWORD* grantedAccess);
  std::uint64_t (*tickCountMs)();  // GetTickCount64
};

// A WCHAR[256] text up to its terminating zero (all 256 when there is none) in code page
// 1252, characters it lacks as '?'.
std::string nameFromWide(const char16_t (&name)[kWlanMaxNameLength]);

// A block handed out by the service, given back when it goes out of scope.
template <typename T>
class Block {
 public:
  explicit Block(const Calls& calls) : calls_(calls) {}
  ~Block() {
    if (block_) calls_.freeMemory(block_);
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  T** out() { return &block_; }
  const T* get() const { return block_; }
  const T* operator->() const { return block_; }
  explicit operator bool() const { return block_ != nullptr; }

 private:
  const Calls& calls_;
  T* block_ = nullptr;
};

// Joining through the calls, for the backend of the handle (NativeWifiJoin.cpp).
std::unique_ptr<WlanJoinBackend> nativeJoining(const Calls& calls, ClientHandle handle);

// A backend over the calls: nothing, after reportUnavailable, when the open fails. The calls
// must outlive it.
std::unique_ptr<WlanBackend> openBackend(const Calls& calls);

}  // namespace korali::platform::nativewifi
