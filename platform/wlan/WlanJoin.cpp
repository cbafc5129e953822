/*
 * Puts the joining calls in front of whichever backend a handle belongs to: each call resolves the
 * handle, refuses bad arguments and passes the rest on. Connecting is asynchronous for the caller.
 * WlanConnect just starts an attempt, and its outcome arrives through the callback given to
 * WlanRegisterNotification while WlanPumpNotifications runs, so the caller has to keep pumping.
 * The callbacks are held in one map shared by all handles, without a lock.
 */
#include "platform/wlan/WlanJoin.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/wlan/WlanBackend.h"

namespace korali::platform {
namespace {

struct Listener {
  WLAN_NOTIFICATION_CALLBACK callback = nullptr;
  void* context = nullptr;
  DWORD sources = kWlanNotificationSourceNone;
};

// One listener per handle; registering again replaces the earlier one.
std::map<WlanHandle, Listener> listeners;

WlanJoinBackend* joiningOf(WlanHandle handle) {
  WlanBackend* backend = backendOf(handle);
  return backend ? &backend->joining() : nullptr;
}

// The order settles which error wins: a bad reserved or GUID argument is reported even when the
// handle is invalid too. backend is usable only after kErrorSuccess.
DWORD backendFor(WlanHandle handle, const void* reserved, const GUID* interfaceGuid, WlanJoinBackend*& backend) {
  if (reserved != nullptr || interfaceGuid == nullptr) return kErrorInvalidParameter;
  backend = joiningOf(handle);
  return backend ? kErrorSuccess : kErrorInvalidHandle;
}

}  // namespace

bool sameSsid(const DOT11_SSID& a, const DOT11_SSID& b) {
  // The length is checked against the array before memcmp reads it. An SSID with a length above 32
  // therefore equals nothing, not even itself.
  return a.uSSIDLength == b.uSSIDLength && a.uSSIDLength <= kDot11SsidMaxLength &&
         std::memcmp(a.ucSSID, b.ucSSID, a.uSSIDLength) == 0;
}

DWORD wlanConnectTimeoutMs() {
  const char* given = std::getenv("KORALI_WLAN_TIMEOUT");
  DWORD seconds = 0;
  if (given) {
    const char* end = given + std::strlen(given);
    // Text after the digits makes the whole value invalid: "30" gives 30000 ms, while "30s", "0"
    // and "601" all give the default of 45000. A number too large to hold leaves seconds at 0,
    // with the same result.
    if (std::from_chars(given, end, seconds).ptr != end) seconds = 0;
  }
  return (seconds >= 1 && seconds <= 600 ? seconds : 45) * 1000;
}

DWORD WlanConnect(WlanHandle clientHandle, const GUID* interfaceGuid,
                  const WLAN_CONNECTION_PARAMETERS* connectionParameters, void* reserved) {
  WlanJoinBackend* backend = nullptr;
  if (DWORD error = backendFor(clientHandle, reserved, interfaceGuid, backend)) return error;
  // The SSID is required in every mode, so a backend may dereference it unchecked. A profile name
  // is demanded only when connecting by profile.
  if (connectionParameters == nullptr || connectionParameters->pDot11Ssid == nullptr ||
      connectionParameters->pDot11Ssid->uSSIDLength > kDot11SsidMaxLength ||
      connectionParameters->dot11BssType != dot11_BSS_type_infrastructure ||
      (connectionParameters->wlanConnectionMode == wlan_connection_mode_profile &&
       connectionParameters->strProfile.empty()))
    return kErrorInvalidParameter;
  return backend->connect(*interfaceGuid, *connectionParameters);
}

DWORD WlanDisconnect(WlanHandle clientHandle, const GUID* interfaceGuid, void* reserved) {
  WlanJoinBackend* backend = nullptr;
  if (DWORD error = backendFor(clientHandle, reserved, interfaceGuid, backend)) return error;
  return backend->disconnect(*interfaceGuid);
}

DWORD WlanDeleteProfile(WlanHandle clientHandle, const GUID* interfaceGuid, const std::string& profileName,
                        void* reserved) {
  WlanJoinBackend* backend = nullptr;
  if (DWORD error = backendFor(clientHandle, reserved, interfaceGuid, backend)) return error;
  if (profileName.empty()) return kErrorInvalidParameter;
  return backend->deleteProfile(*interfaceGuid, profileName);
}

// The SSID is ignored: the scan covers the whole interface.
DWORD WlanScan(WlanHandle clientHandle, const GUID* interfaceGuid, const DOT11_SSID* /*dot11Ssid*/,
               const void* /*ieData*/, void* reserved) {
  WlanJoinBackend* backend = nullptr;
  if (DWORD error = backendFor(clientHandle, reserved, interfaceGuid, backend)) return error;
  return backend->scan(*interfaceGuid);
}

DWORD WlanGetNetworkBssList(WlanHandle clientHandle, const GUID* interfaceGuid, const DOT11_SSID* dot11Ssid,
                            DOT11_BSS_TYPE /*dot11BssType*/, BOOL /*securityEnabled*/, void* reserved,
                            WLAN_BSS_LIST** wlanBssList) {
  WlanJoinBackend* backend = nullptr;
  if (DWORD error = backendFor(clientHandle, reserved, interfaceGuid, backend)) return error;
  if (wlanBssList == nullptr || (dot11Ssid && dot11Ssid->uSSIDLength > kDot11SsidMaxLength))
    return kErrorInvalidParameter;
  auto list = std::make_shared<WLAN_BSS_LIST>();
  // On failure the caller's pointer is left untouched and the list is freed here.
  if (DWORD error = backend->bssList(*interfaceGuid, dot11Ssid, list->wlanBssEntries)) return error;
  for (auto& entry : list->wlanBssEntries) entry.uLinkQuality = std::min<DWORD>(entry.uLinkQuality, 100);
  list->dwNumberOfItems = static_cast<DWORD>(list->wlanBssEntries.size());
  *wlanBssList = list.get();
  // The raw pointer is taken before this move, which empties list. From here on the block lives
  // until the caller passes it to WlanFreeMemory.
  keepUntilFreed(std::move(list));
  return kErrorSuccess;
}

DWORD WlanRegisterNotification(WlanHandle clientHandle, DWORD notificationSource, BOOL /*ignoreDuplicate*/,
                               WLAN_NOTIFICATION_CALLBACK callback, void* callbackContext, void* reserved,
                               DWORD* previousNotificationSource) {
  if (reserved != nullptr) return kErrorInvalidParameter;
  if (!backendOf(clientHandle)) return kErrorInvalidHandle;
  // Creates an empty entry for a new handle, so the previous sources read as none; the branch
  // below erases it again when nothing is being registered.
  Listener& listener = listeners[clientHandle];
  if (previousNotificationSource) *previousNotificationSource = listener.sources;
  if (notificationSource == kWlanNotificationSourceNone || callback == nullptr) {
    listeners.erase(clientHandle);
    return kErrorSuccess;
  }
  listener = {callback, callbackContext, notificationSource};
  return kErrorSuccess;
}

DWORD WlanPumpNotifications(WlanHandle clientHandle, DWORD waitMs) {
  WlanJoinBackend* backend = joiningOf(clientHandle);
  if (!backend) {
    listeners.erase(clientHandle);  // a closed handle delivers nothing more
    return kErrorInvalidHandle;
  }
  std::vector<WlanJoinBackend::Notification> notifications;
  const DWORD error = backend->pump(waitMs, notifications);
  // What was gathered is delivered even if pump returned an error, which the caller gets
  // afterwards.
  for (const auto& notification : notifications) {
    // Looked up anew for each notification because a callback may unregister or replace its
    // listener. Once it is gone, the remaining notifications are dropped.
    auto found = listeners.find(clientHandle);
    if (found == listeners.end() || !(found->second.sources & kWlanNotificationSourceAcm)) break;
    WLAN_NOTIFICATION_DATA data;
    data.NotificationCode = notification.code;
    data.InterfaceGuid = notification.interfaceGuid;
    // Points into the local vector, so a callback that needs the data later must copy it.
    data.pData = &notification.data;
    found->second.callback(&data, found->second.context);
  }
  return error;
}

// The request goes to the backend and not into listeners, so removing a notification callback
// leaves it in place.
DWORD WlanRegisterKeyRequest(WlanHandle clientHandle, WlanKeyRequest request, void* context) {
  WlanJoinBackend* backend = joiningOf(clientHandle);
  return backend ? backend->setKeyRequest(request, context) : kErrorInvalidHandle;
}

DWORD WlanGetSecuritySettings(WlanHandle clientHandle, WLAN_SECURABLE_OBJECT securableObject,
                              DWORD* grantedAccess, std::string* reason) {
  WlanJoinBackend* backend = joiningOf(clientHandle);
  if (!backend) return kErrorInvalidHandle;
  if (securableObject != wlan_secure_interface_properties || grantedAccess == nullptr || reason == nullptr)
    return kErrorInvalidParameter;
  // Cleared first because a backend may write a reason only when it has one, as the fixture does
  // for an access of 0.
  reason->clear();
  return backend->securitySettings(*grantedAccess, *reason);
}

}  // namespace korali::platform
