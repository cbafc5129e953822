// Joining, leaving and forgetting networks and following their signal, with calls shaped like
// the native Wi-Fi API's (WlanConnect, WlanDisconnect, WlanDeleteProfile, WlanScan,
// WlanGetNetworkBssList, WlanRegisterNotification, WlanGetSecuritySettings), so that a Windows
// backend maps onto them directly. Backends as in Wlan.h: NetworkManager or the fixture file.
//
// Outcomes arrive as notifications, delivered only from WlanPumpNotifications, which the
// caller runs in its waits (the service never calls back on another thread). A network key
// is asked for through the key request the caller registers, when the service needs one; it
// is handed to the service and nowhere else. Main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/system/Secret.h"
#include "platform/wlan/Wlan.h"

namespace korali::platform {

using BOOL = int;

// Whether two SSIDs are the same octets.
bool sameSsid(const DOT11_SSID& a, const DOT11_SSID& b);

enum WLAN_CONNECTION_MODE : DWORD {
  wlan_connection_mode_profile = 0,            // strProfile names a saved profile of the SSID
  wlan_connection_mode_discovery_secure = 2,   // a new profile for a secured network
  wlan_connection_mode_discovery_unsecure = 3  // a new profile for an open network
};

enum DOT11_BSS_TYPE : DWORD {
  dot11_BSS_type_infrastructure = 1,
  dot11_BSS_type_independent = 2,
  dot11_BSS_type_any = 3
};

struct WLAN_CONNECTION_PARAMETERS {
  WLAN_CONNECTION_MODE wlanConnectionMode = wlan_connection_mode_profile;
  std::string strProfile;  // code page 1252
  const DOT11_SSID* pDot11Ssid = nullptr;
  DOT11_BSS_TYPE dot11BssType = dot11_BSS_type_infrastructure;
  DWORD dwFlags = 0;
};

// Starts connecting; the outcome comes as a notification. kErrorNotFound: no saved profile
// of that name (profile mode), or the network is not in range (discovery modes);
// kErrorNotSupported: an enterprise network; kErrorAccessDenied: the service refused.
constexpr DWORD kErrorAccessDenied = 5;
// How long a caller waits for an attempt's outcome before it gives up (WlanDisconnect): 45 s,
// which covers association, the key exchange and an address; KORALI_WLAN_TIMEOUT gives
// another number of seconds (1 to 600).
DWORD wlanConnectTimeoutMs();

DWORD WlanConnect(WlanHandle clientHandle, const GUID* interfaceGuid,
                  const WLAN_CONNECTION_PARAMETERS* connectionParameters, void* reserved);

// Leaves the current network, and ends an attempt still under way (a profile that the attempt
// made is deleted). kErrorInvalidState when the interface is neither connected nor connecting.
DWORD WlanDisconnect(WlanHandle clientHandle, const GUID* interfaceGuid, void* reserved);

// Deletes the saved profile of that name and every other saved profile of the same network
// (SSID), so that the network is forgotten whole; kErrorNotFound when there is none.
DWORD WlanDeleteProfile(WlanHandle clientHandle, const GUID* interfaceGuid, const std::string& profileName,
                        void* reserved);

// Asks for a radio scan (ssid may be null). Services limit how often they scan: the caller
// keeps to one request per 10 s.
DWORD WlanScan(WlanHandle clientHandle, const GUID* interfaceGuid, const DOT11_SSID* dot11Ssid,
               const void* ieData, void* reserved);

struct WLAN_BSS_ENTRY {
  DOT11_SSID dot11Ssid;
  std::uint8_t dot11Bssid[6] = {};
  DWORD uLinkQuality = 0;  // 0 to 100
};

struct WLAN_BSS_LIST {
  DWORD dwNumberOfItems = 0;
  std::vector<WLAN_BSS_ENTRY> wlanBssEntries;
};

// The access points the service sees now for the SSID (all of them when dot11Ssid is null), as
// the latest strength changes left them. Free with WlanFreeMemory.
DWORD WlanGetNetworkBssList(WlanHandle clientHandle, const GUID* interfaceGuid, const DOT11_SSID* dot11Ssid,
                            DOT11_BSS_TYPE dot11BssType, BOOL securityEnabled, void* reserved,
                            WLAN_BSS_LIST** wlanBssList);

// Notifications of the auto-configuration source.
constexpr DWORD kWlanNotificationSourceNone = 0;
constexpr DWORD kWlanNotificationSourceAcm = 0x8;
enum WLAN_NOTIFICATION_ACM : DWORD {
  wlan_notification_acm_connection_complete = 10,
  wlan_notification_acm_connection_attempt_fail = 11,
};

// Why an attempt ended. The service's own code stays in wlanReasonCode; these classes are
// what a user is told.
enum class WlanJoinResult : DWORD { connected, wrongKey, outOfRange, noKey, failed };

constexpr DWORD kWlanReasonCodeSuccess = 0;

struct WLAN_CONNECTION_NOTIFICATION_DATA {
  WLAN_CONNECTION_MODE wlanConnectionMode = wlan_connection_mode_profile;
  std::string strProfileName;  // code page 1252
  DOT11_SSID dot11Ssid;
  DWORD wlanReasonCode = kWlanReasonCodeSuccess;  // the service's reason
  WlanJoinResult result = WlanJoinResult::connected;
  std::string reasonText;  // Portuguese, code page 1252; empty when connected
};

struct WLAN_NOTIFICATION_DATA {
  DWORD NotificationSource = kWlanNotificationSourceAcm;
  DWORD NotificationCode = 0;
  GUID InterfaceGuid;
  const WLAN_CONNECTION_NOTIFICATION_DATA* pData = nullptr;  // for the connection codes
};

using WLAN_NOTIFICATION_CALLBACK = void (*)(const WLAN_NOTIFICATION_DATA* data, void* context);

DWORD WlanRegisterNotification(WlanHandle clientHandle, DWORD notificationSource, BOOL ignoreDuplicate,
                               WLAN_NOTIFICATION_CALLBACK callback, void* callbackContext, void* reserved,
                               DWORD* previousNotificationSource);

// Handles what the service has sent (strength changes, device states, key requests) and
// delivers the notifications, waiting up to waitMs for the first of it. Not a native call: a
// Windows backend delivers the notifications its own thread queued.
DWORD WlanPumpNotifications(WlanHandle clientHandle, DWORD waitMs);

// The service asks for the key of a network it is connecting to; `again` when the key it had
// was refused. Fill `key` (code page 1252) and return true, or return false to give none.
using WlanKeyRequest = bool (*)(const DOT11_SSID& ssid, bool again, Secret& key, void* context);
// Makes this program the one the service asks (NetworkManager: its secret agent), so that no
// other dialog asks the user. Null unregisters.
DWORD WlanRegisterKeyRequest(WlanHandle clientHandle, WlanKeyRequest request, void* context);

// What the caller may do. kWlanExecuteAccess: connect and disconnect; kWlanWriteAccess: also
// store a profile and its key for every user of the machine (without it a new profile and its
// key are the caller's alone). When connecting is refused, `reason` says why (Portuguese,
// code page 1252).
enum WLAN_SECURABLE_OBJECT : DWORD { wlan_secure_interface_properties = 6 };  // the native API's value
constexpr DWORD kWlanReadAccess = 0x00020001;
constexpr DWORD kWlanExecuteAccess = kWlanReadAccess | 0x0020;
constexpr DWORD kWlanWriteAccess = kWlanExecuteAccess | 0x00050002;
DWORD WlanGetSecuritySettings(WlanHandle clientHandle, WLAN_SECURABLE_OBJECT securableObject,
                              DWORD* grantedAccess, std::string* reason);

}  // namespace korali::platform
