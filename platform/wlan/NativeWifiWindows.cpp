// The native Wi-Fi API's calls from wlanapi.dll, loaded once: a Windows without the service
// (a server edition) has no such DLL, and the program must still start there.
#include <windows.h>
#include <wlanapi.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/system/Library.h"
#include "platform/wlan/NativeWifi.h"

namespace korali::platform::nativewifi {
namespace {

// The layouts declared without Windows headers are the SDK's.
#define KORALI_SAME_LAYOUT(ours, sdk, field) static_assert(offsetof(ours, field) == offsetof(sdk, field))
static_assert(sizeof(GUID) == sizeof(::GUID) && sizeof(DOT11_SSID) == sizeof(::DOT11_SSID));
static_assert(sizeof(InterfaceRecord) == sizeof(::WLAN_INTERFACE_INFO));
KORALI_SAME_LAYOUT(InterfaceRecord, ::WLAN_INTERFACE_INFO, isState);
KORALI_SAME_LAYOUT(InterfaceList, ::WLAN_INTERFACE_INFO_LIST, InterfaceInfo);
static_assert(sizeof(AssociationRecord) == sizeof(::WLAN_ASSOCIATION_ATTRIBUTES));
KORALI_SAME_LAYOUT(AssociationRecord, ::WLAN_ASSOCIATION_ATTRIBUTES, dot11Bssid);
KORALI_SAME_LAYOUT(AssociationRecord, ::WLAN_ASSOCIATION_ATTRIBUTES, wlanSignalQuality);
static_assert(sizeof(ConnectionRecord) == sizeof(::WLAN_CONNECTION_ATTRIBUTES));
KORALI_SAME_LAYOUT(ConnectionRecord, ::WLAN_CONNECTION_ATTRIBUTES, strProfileName);
KORALI_SAME_LAYOUT(ConnectionRecord, ::WLAN_CONNECTION_ATTRIBUTES, wlanAssociationAttributes);
static_assert(sizeof(NetworkRecord) == sizeof(::WLAN_AVAILABLE_NETWORK));
KORALI_SAME_LAYOUT(NetworkRecord, ::WLAN_AVAILABLE_NETWORK, dot11Ssid);
KORALI_SAME_LAYOUT(NetworkRecord, ::WLAN_AVAILABLE_NETWORK, wlanSignalQuality);
KORALI_SAME_LAYOUT(NetworkRecord, ::WLAN_AVAILABLE_NETWORK, dot11DefaultCipherAlgorithm);
KORALI_SAME_LAYOUT(NetworkList, ::WLAN_AVAILABLE_NETWORK_LIST, Network);
static_assert(sizeof(ProfileRecord) == sizeof(::WLAN_PROFILE_INFO));
KORALI_SAME_LAYOUT(ProfileList, ::WLAN_PROFILE_INFO_LIST, ProfileInfo);
static_assert(sizeof(BssRecord) == sizeof(::WLAN_BSS_ENTRY));
KORALI_SAME_LAYOUT(BssRecord, ::WLAN_BSS_ENTRY, dot11Bssid);
KORALI_SAME_LAYOUT(BssRecord, ::WLAN_BSS_ENTRY, uLinkQuality);
KORALI_SAME_LAYOUT(BssRecord, ::WLAN_BSS_ENTRY, ullTimestamp);
KORALI_SAME_LAYOUT(BssList, ::WLAN_BSS_LIST, wlanBssEntries);
static_assert(sizeof(NotificationRecord) == sizeof(::WLAN_NOTIFICATION_DATA));
KORALI_SAME_LAYOUT(NotificationRecord, ::WLAN_NOTIFICATION_DATA, InterfaceGuid);
KORALI_SAME_LAYOUT(NotificationRecord, ::WLAN_NOTIFICATION_DATA, pData);
KORALI_SAME_LAYOUT(ConnectionNotificationRecord, ::WLAN_CONNECTION_NOTIFICATION_DATA, dot11Ssid);
KORALI_SAME_LAYOUT(ConnectionNotificationRecord, ::WLAN_CONNECTION_NOTIFICATION_DATA, wlanReasonCode);
KORALI_SAME_LAYOUT(ConnectionNotificationRecord, ::WLAN_CONNECTION_NOTIFICATION_DATA, strProfileXml);
static_assert(DWORD{::wlan_connection_mode_profile} == DWORD{wlan_connection_mode_profile});
static_assert(::wlan_secure_interface_properties == kSecureInterfaceProperties &&
              ::wlan_secure_add_new_all_user_profiles == kSecureAddNewAllUserProfiles);
static_assert(DWORD{::wlan_notification_acm_connection_complete} == DWORD{wlan_notification_acm_connection_complete} &&
              DWORD{::wlan_notification_acm_connection_attempt_fail} ==
                  DWORD{wlan_notification_acm_connection_attempt_fail});
static_assert(WLAN_NOTIFICATION_SOURCE_ACM == kWlanNotificationSourceAcm &&
              WLAN_NOTIFICATION_SOURCE_MSM == kWlanNotificationSourceMsm && WLAN_PROFILE_USER == kProfileUser);
#undef KORALI_SAME_LAYOUT

struct Dll {
  decltype(&::WlanOpenHandle) open = nullptr;
  decltype(&::WlanCloseHandle) close = nullptr;
  decltype(&::WlanEnumInterfaces) enumInterfaces = nullptr;
  decltype(&::WlanQueryInterface) query = nullptr;
  decltype(&::WlanGetAvailableNetworkList) networks = nullptr;
  decltype(&::WlanFreeMemory) freeMemory = nullptr;
  decltype(&::WlanConnect) connect = nullptr;
  decltype(&::WlanDisconnect) disconnect = nullptr;
  decltype(&::WlanSetProfile) setProfile = nullptr;
  decltype(&::WlanGetProfileList) profileList = nullptr;
  decltype(&::WlanGetProfile) profile = nullptr;
  decltype(&::WlanDeleteProfile) deleteProfile = nullptr;
  decltype(&::WlanScan) scan = nullptr;
  decltype(&::WlanGetNetworkBssList) bssList = nullptr;
  decltype(&::WlanRegisterNotification) registerNotification = nullptr;
  decltype(&::WlanGetSecuritySettings) securitySettings = nullptr;
};

template <typename F>
bool find(HMODULE dll, const char* name, F& slot) {
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  return slot != nullptr;
}

const Dll* loadDll() {
  static const Dll* loaded = [] () -> const Dll* {
    static Dll dll;
    const HMODULE module = LoadLibraryA("wlanapi.dll");
    if (!module) return nullptr;
    const bool whole = find(module, "WlanOpenHandle", dll.open) && find(module, "WlanCloseHandle", dll.close) &&
                       find(module, "WlanEnumInterfaces", dll.enumInterfaces) &&
                       find(module, "WlanQueryInterface", dll.query) &&
                       find(module, "WlanGetAvailableNetworkList", dll.networks) &&
                       find(module, "WlanFreeMemory", dll.freeMemory) && find(module, "WlanConnect", dll.connect) &&
                       find(module, "WlanDisconnect", dll.disconnect) &&
                       find(module, "WlanSetProfile", dll.setProfile) &&
                       find(module, "WlanGetProfileList", dll.profileList) &&
                       find(module, "WlanGetProfile", dll.profile) &&
                       find(module, "WlanDeleteProfile", dll.deleteProfile) && find(module, "WlanScan", dll.scan) &&
                       find(module, "WlanGetNetworkBssList", dll.bssList) &&
                       find(module, "WlanRegisterNotification", dll.registerNotification) &&
                       find(module, "WlanGetSecuritySettings", dll.securitySettings);
    return whole ? &dll : nullptr;
  }();
  return loaded;
}

HANDLE sdkHandle(ClientHandle handle) { return reinterpret_cast<HANDLE>(handle); }
const ::GUID* sdkGuid(const GUID* guid) { return reinterpret_cast<const ::GUID*>(guid); }
LPCWSTR sdkText(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }

// The service's thread calls this, and it hands the notification on as it came.
struct Listener {
  NotificationCallback callback = nullptr;
  void* context = nullptr;
};

void WINAPI onNotification(::PWLAN_NOTIFICATION_DATA data, PVOID context) {
  const auto* listener = static_cast<const Listener*>(context);
  listener->callback(reinterpret_cast<const NotificationRecord*>(data), listener->context);
}

const Calls kSystemCalls{
    [](DWORD version, DWORD* negotiated, ClientHandle* handle) -> DWORD {
      HANDLE opened = nullptr;
      ::DWORD sdkNegotiated = 0;
      const ::DWORD error = loadDll()->open(version, nullptr, &sdkNegotiated, &opened);
      *negotiated = sdkNegotiated;
      *handle = reinterpret_cast<ClientHandle>(opened);
      return error;
    },
    [](ClientHandle handle) -> DWORD { return loadDll()->close(sdkHandle(handle), nullptr); },
    [](ClientHandle handle, InterfaceList** list) -> DWORD {
      return loadDll()->enumInterfaces(sdkHandle(handle), nullptr, reinterpret_cast<::WLAN_INTERFACE_INFO_LIST**>(list));
    },
    [](ClientHandle handle, const GUID* guid, DWORD* size, ConnectionRecord** data) -> DWORD {
      ::DWORD sdkSize = 0;
      const ::DWORD error = loadDll()->query(sdkHandle(handle), sdkGuid(guid), ::wlan_intf_opcode_current_connection,
                                             nullptr, &sdkSize, reinterpret_cast<void**>(data), nullptr);
      *size = sdkSize;
      return error;
    },
    [](ClientHandle handle, const GUID* guid, DWORD flags, NetworkList** list) -> DWORD {
      return loadDll()->networks(sdkHandle(handle), sdkGuid(guid), flags, nullptr,
                                 reinterpret_cast<::WLAN_AVAILABLE_NETWORK_LIST**>(list));
    },
    [](void* memory) { loadDll()->freeMemory(memory); },
    [](ClientHandle handle, const GUID* guid, DWORD mode, const char16_t* profile, const DOT11_SSID* ssid) -> DWORD {
      ::DOT11_SSID sdkSsid;
      std::memcpy(&sdkSsid, ssid, sizeof sdkSsid);
      ::WLAN_CONNECTION_PARAMETERS parameters{};
      parameters.wlanConnectionMode = static_cast<::WLAN_CONNECTION_MODE>(mode);
      parameters.strProfile = sdkText(profile);
      parameters.pDot11Ssid = &sdkSsid;
      parameters.dot11BssType = ::dot11_BSS_type_infrastructure;
      return loadDll()->connect(sdkHandle(handle), sdkGuid(guid), &parameters, nullptr);
    },
    [](ClientHandle handle, const GUID* guid) -> DWORD {
      return loadDll()->disconnect(sdkHandle(handle), sdkGuid(guid), nullptr);
    },
    [](ClientHandle handle, const GUID* guid, DWORD flags, const char16_t* xml, DWORD* reasonCode) -> DWORD {
      ::DWORD reason = 0;
      const ::DWORD error =
          loadDll()->setProfile(sdkHandle(handle), sdkGuid(guid), flags, sdkText(xml), nullptr, TRUE, nullptr, &reason);
      *reasonCode = reason;
      return error;
    },
    [](ClientHandle handle, const GUID* guid, ProfileList** list) -> DWORD {
      return loadDll()->profileList(sdkHandle(handle), sdkGuid(guid), nullptr,
                                    reinterpret_cast<::WLAN_PROFILE_INFO_LIST**>(list));
    },
    [](ClientHandle handle, const GUID* guid, const char16_t* name, char16_t** xml) -> DWORD {
      // Without WLAN_PROFILE_GET_PLAINTEXT_KEY: the key stays with the service.
      return loadDll()->profile(sdkHandle(handle), sdkGuid(guid), sdkText(name), nullptr,
                                reinterpret_cast<LPWSTR*>(xml), nullptr, nullptr);
    },
    [](ClientHandle handle, const GUID* guid, const char16_t* name) -> DWORD {
      return loadDll()->deleteProfile(sdkHandle(handle), sdkGuid(guid), sdkText(name), nullptr);
    },
    [](ClientHandle handle, const GUID* guid) -> DWORD {
      return loadDll()->scan(sdkHandle(handle), sdkGuid(guid), nullptr, nullptr, nullptr);
    },
    [](ClientHandle handle, const GUID* guid, BssList** list) -> DWORD {
      return loadDll()->bssList(sdkHandle(handle), sdkGuid(guid), nullptr, ::dot11_BSS_type_any, FALSE, nullptr,
                                reinterpret_cast<::WLAN_BSS_LIST**>(list));
    },
    [](ClientHandle handle, DWORD sources, NotificationCallback callback, void* context) -> DWORD {
      // One listener per handle, as the service keeps one callback per handle.
      static std::mutex guard;
      static std::map<ClientHandle, std::unique_ptr<Listener>> listeners;
      std::lock_guard lock(guard);
      if (sources == 0) {
        const ::DWORD error =
            loadDll()->registerNotification(sdkHandle(handle), 0, TRUE, nullptr, nullptr, nullptr, nullptr);
        listeners.erase(handle);  // the service delivers nothing more once this returns
        return error;
      }
      // In place before the service can call it.
      auto& listener = listeners[handle];
      if (!listener) listener = std::make_unique<Listener>(Listener{callback, context});
      return loadDll()->registerNotification(sdkHandle(handle), sources, TRUE, onNotification, listener.get(),
                                             nullptr, nullptr);
    },
    [](ClientHandle handle, DWORD object, DWORD* granted) -> DWORD {
      ::WLAN_OPCODE_VALUE_TYPE type{};
      LPWSTR sddl = nullptr;
      ::DWORD access = 0;
      const ::DWORD error = loadDll()->securitySettings(sdkHandle(handle), static_cast<::WLAN_SECURABLE_OBJECT>(object),
                                                        &type, &sddl, &access);
      if (sddl) loadDll()->freeMemory(sddl);
      *granted = access;
      return error;
    },
    []() -> std::uint64_t { return GetTickCount64(); },
};

}  // namespace

}  // namespace korali::platform::nativewifi

namespace korali::platform {

std::unique_ptr<WlanBackend> openNativeWifiBackend() {
  if (!nativewifi::loadDll()) {
    reportUnavailable("o Windows não tem o serviço de rede sem fio (wlanapi.dll)");
    return nullptr;
  }
  return nativewifi::openBackend(nativewifi::kSystemCalls);
}

}  // namespace korali::platform
