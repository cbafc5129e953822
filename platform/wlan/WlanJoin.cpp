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
  DWORD sources = WLAN_NOTIFICATION_SOURCE_NONE;
};

std::map<WlanHandle, Listener> listeners;

WlanJoinBackend* joiningOf(WlanHandle handle) {
  WlanBackend* backend = backendOf(handle);
  return backend ? &backend->joining() : nullptr;
}

DWORD backendFor(WlanHandle handle, const void* reserved, const GUID* interfaceGuid, WlanJoinBackend*& backend) {
  if (reserved != nullptr || interfaceGuid == nullptr) return ERROR_INVALID_PARAMETER;
  backend = joiningOf(handle);
  return backend ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace

bool sameSsid(const DOT11_SSID& a, const DOT11_SSID& b) {
  return a.uSSIDLength == b.uSSIDLength && a.uSSIDLength <= DOT11_SSID_MAX_LENGTH &&
         std::memcmp(a.ucSSID, b.ucSSID, a.uSSIDLength) == 0;
}

DWORD wlanConnectTimeoutMs() {
  const char* given = std::getenv("KORALI_WLAN_TIMEOUT");
  DWORD seconds = 0;
  if (given) {
    const char* end = given + std::strlen(given);
    if (std::from_chars(given, end, seconds).ptr != end) seconds = 0;
  }
  return (seconds >= 1 && seconds <= 600 ? seconds : 45) * 1000;
}

DWORD WlanConnect(WlanHandle clientHandle, const GUID* interfaceGuid,
                  const WLAN_CONNECTION_PARAMETERS* connectionParameters, void* reserved) {
  WlanJoinBackend* backend = nullptr;
  if (DWORD error = backendFor(clientHandle, reserved, interfaceGuid, backend)) return error;
  if (connectionParameters == nullptr || connectionParameters->pDot11Ssid == nullptr ||
      connectionParameters->pDot11Ssid->uSSIDLength > DOT11_SSID_MAX_LENGTH ||
      connectionParameters->dot11BssType != dot11_BSS_type_infrastructure ||
      (connectionParameters->wlanConnectionMode == wlan_connection_mode_profile &&
       connectionParameters->strProfile.empty()))
    return ERROR_INVALID_PARAMETER;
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
  if (profileName.empty()) return ERROR_INVALID_PARAMETER;
  return backend->deleteProfile(*interfaceGuid, profileName);
}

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
  if (wlanBssList == nullptr || (dot11Ssid && dot11Ssid->uSSIDLength > DOT11_SSID_MAX_LENGTH))
    return ERROR_INVALID_PARAMETER;
  auto list = std::make_shared<WLAN_BSS_LIST>();
  if (DWORD error = backend->bssList(*interfaceGuid, dot11Ssid, list->wlanBssEntries)) return error;
  for (auto& entry : list->wlanBssEntries) entry.uLinkQuality = std::min<DWORD>(entry.uLinkQuality, 100);
  list->dwNumberOfItems = static_cast<DWORD>(list->wlanBssEntries.size());
  *wlanBssList = list.get();
  keepUntilFreed(std::move(list));
  return ERROR_SUCCESS;
}

DWORD WlanRegisterNotification(WlanHandle clientHandle, DWORD notificationSource, BOOL /*ignoreDuplicate*/,
                               WLAN_NOTIFICATION_CALLBACK callback, void* callbackContext, void* reserved,
                               DWORD* previousNotificationSource) {
  if (reserved != nullptr) return ERROR_INVALID_PARAMETER;
  if (!backendOf(clientHandle)) return ERROR_INVALID_HANDLE;
  Listener& listener = listeners[clientHandle];
  if (previousNotificationSource) *previousNotificationSource = listener.sources;
  if (notificationSource == WLAN_NOTIFICATION_SOURCE_NONE || callback == nullptr) {
    listeners.erase(clientHandle);
    return ERROR_SUCCESS;
  }
  listener = {callback, callbackContext, notificationSource};
  return ERROR_SUCCESS;
}

DWORD WlanPumpNotifications(WlanHandle clientHandle, DWORD waitMs) {
  WlanJoinBackend* backend = joiningOf(clientHandle);
  if (!backend) {
    listeners.erase(clientHandle);  // a closed handle delivers nothing more
    return ERROR_INVALID_HANDLE;
  }
  std::vector<WlanJoinBackend::Notification> notifications;
  const DWORD error = backend->pump(waitMs, notifications);
  for (const auto& notification : notifications) {
    auto found = listeners.find(clientHandle);
    if (found == listeners.end() || !(found->second.sources & WLAN_NOTIFICATION_SOURCE_ACM)) break;
    WLAN_NOTIFICATION_DATA data;
    data.NotificationCode = notification.code;
    data.InterfaceGuid = notification.interfaceGuid;
    data.pData = &notification.data;
    found->second.callback(&data, found->second.context);
  }
  return error;
}

DWORD WlanRegisterKeyRequest(WlanHandle clientHandle, WlanKeyRequest request, void* context) {
  WlanJoinBackend* backend = joiningOf(clientHandle);
  return backend ? backend->setKeyRequest(request, context) : ERROR_INVALID_HANDLE;
}

DWORD WlanGetSecuritySettings(WlanHandle clientHandle, WLAN_SECURABLE_OBJECT securableObject,
                              DWORD* grantedAccess, std::string* reason) {
  WlanJoinBackend* backend = joiningOf(clientHandle);
  if (!backend) return ERROR_INVALID_HANDLE;
  if (securableObject != wlan_secure_interface_properties || grantedAccess == nullptr || reason == nullptr)
    return ERROR_INVALID_PARAMETER;
  reason->clear();
  return backend->securitySettings(*grantedAccess, *reason);
}

}  // namespace korali::platform
