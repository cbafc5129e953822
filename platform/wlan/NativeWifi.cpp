/*
 * Answers the program's Wi-Fi questions from the Windows service through the call table.
 * openBackend opens the client handle and passes it to the backend, which closes it in its
 * destructor; the joining half is built on the same handle. Each query receives a block from the
 * service in a Block, checks the error and then the pointer, and copies the fields the program
 * uses into its own structures, with names turned into code page 1252. The block goes back on
 * every return.
 */
#include "platform/wlan/NativeWifi.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/system/Text.h"

namespace korali::platform::nativewifi {
namespace {

class NativeWifiBackend final : public WlanBackend {
 public:
  NativeWifiBackend(const Calls& calls, ClientHandle handle)
      : calls_(calls), handle_(handle), joining_(nativeJoining(calls, handle)) {}
  ~NativeWifiBackend() override {
    joining_.reset();  // it unregisters its notifications on the open handle
    calls_.closeHandle(handle_);
  }

  DWORD enumInterfaces(std::vector<WLAN_INTERFACE_INFO>& interfaces) override {
    Block<InterfaceList> list(calls_);
    // There are two ways to fail: an error code passes through as it is, and a success without a
    // block becomes a general failure, so the loop can rely on list.
    if (DWORD error = calls_.enumInterfaces(handle_, list.out())) return error;
    if (!list) return kErrorGenFailure;
    for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
      const InterfaceRecord& info = list->InterfaceInfo[i];
      interfaces.push_back({info.InterfaceGuid, nameFromWide(info.strInterfaceDescription)});
    }
    return kErrorSuccess;
  }

  DWORD currentConnection(const GUID& interfaceGuid, WLAN_CONNECTION_ATTRIBUTES& connection) override {
    Block<ConnectionRecord> data(calls_);
    DWORD size = 0;
    if (DWORD error = calls_.queryCurrentConnection(handle_, &interfaceGuid, &size, data.out())) return error;
    // The size is checked before isState is read, since a shorter block would not hold the whole
    // record.
    if (!data || size < sizeof(ConnectionRecord)) return kErrorGenFailure;
    // An interface that is still associating or authenticating has no connection to tell.
    if (data->isState != kInterfaceStateConnected) return kErrorInvalidState;
    const AssociationRecord& association = data->wlanAssociationAttributes;
    connection.strProfileName = nameFromWide(data->strProfileName);
    connection.wlanAssociationAttributes.dot11Ssid = association.dot11Ssid;
    std::memcpy(connection.wlanAssociationAttributes.dot11Bssid, association.dot11Bssid, 6);
    connection.wlanAssociationAttributes.wlanSignalQuality = association.wlanSignalQuality;
    return kErrorSuccess;
  }

  DWORD availableNetworks(const GUID& interfaceGuid, std::vector<WLAN_AVAILABLE_NETWORK>& networks) override {
    Block<NetworkList> list(calls_);
    if (DWORD error = calls_.getAvailableNetworkList(handle_, &interfaceGuid, 0, list.out())) return error;
    if (!list) return kErrorGenFailure;
    for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
      const NetworkRecord& entry = list->Network[i];
      // Entries are appended in the service's order without merging; any nonzero security flag
      // becomes 1.
      networks.push_back({nameFromWide(entry.strProfileName), entry.dot11Ssid, entry.wlanSignalQuality,
                          entry.bSecurityEnabled ? 1u : 0u, entry.dot11DefaultAuthAlgorithm,
                          entry.dot11DefaultCipherAlgorithm});
    }
    return kErrorSuccess;
  }

  WlanJoinBackend& joining() override { return *joining_; }

 private:
  const Calls& calls_;
  ClientHandle handle_;
  std::unique_ptr<WlanJoinBackend> joining_;
};

}  // namespace

std::string nameFromWide(const char16_t (&name)[kWlanMaxNameLength]) {
  // Without a zero, find gives npos and substr takes the view's whole length.
  const std::u16string_view text(name, kWlanMaxNameLength);
  return utf16ToCp1252(text.substr(0, text.find(u'\0')));
}

std::unique_ptr<WlanBackend> openBackend(const Calls& calls) {
  DWORD negotiated = 0;
  ClientHandle handle = 0;
  const DWORD error = calls.openHandle(2, &negotiated, &handle);
  // The backend owns the handle from here on; on the failing paths below there is none to close.
  if (error == kErrorSuccess) return std::make_unique<NativeWifiBackend>(calls, handle);
  const std::string code = "código " + std::to_string(error);
  if (error == kErrorServiceNotActive) {
    reportUnavailable("o serviço de configuração automática de rede sem fio (WLAN AutoConfig) não está ativo", code);
  } else {
    reportUnavailable("o serviço de rede sem fio do Windows não respondeu", code);
  }
  return nullptr;
}

}  // namespace korali::platform::nativewifi
