// The native Wi-Fi API's calls from wlanapi.dll, loaded once: a Windows without the service
// (a server edition) has no such DLL, and the program must still start there.
#include <windows.h>
#include <wlanapi.h>

#include <cstddef>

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
#undef KORALI_SAME_LAYOUT

struct Dll {
  decltype(&::WlanOpenHandle) open = nullptr;
  decltype(&::WlanCloseHandle) close = nullptr;
  decltype(&::WlanEnumInterfaces) enumInterfaces = nullptr;
  decltype(&::WlanQueryInterface) query = nullptr;
  decltype(&::WlanGetAvailableNetworkList) networks = nullptr;
  decltype(&::WlanFreeMemory) freeMemory = nullptr;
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
                       find(module, "WlanFreeMemory", dll.freeMemory);
    return whole ? &dll : nullptr;
  }();
  return loaded;
}

HANDLE sdkHandle(ClientHandle handle) { return reinterpret_cast<HANDLE>(handle); }
const ::GUID* sdkGuid(const GUID* guid) { return reinterpret_cast<const ::GUID*>(guid); }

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
