#include "platform/wlan/Wlan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string_view>

#include "platform/system/Text.h"
#include "platform/wlan/WlanBackend.h"

namespace korali::platform {
namespace {

std::map<WlanHandle, std::unique_ptr<WlanBackend>> openHandles;
WlanHandle lastHandle = 0;
std::map<const void*, std::shared_ptr<void>> handedOut;  // blocks until WlanFreeMemory
std::string unavailableReason;                           // of the last open; code page 1252

// The system's own wireless service: NetworkManager on Linux, the native Wi-Fi API on Windows.
#ifdef _WIN32
constexpr std::string_view kSystemService = "wlanapi";
std::unique_ptr<WlanBackend> openSystemBackend() { return openNativeWifiBackend(); }
#else
constexpr std::string_view kSystemService = "nm";
std::unique_ptr<WlanBackend> openSystemBackend() { return openNetworkManagerBackend(); }
#endif

std::unique_ptr<WlanBackend> openChosenBackend() {
  const char* chosen = std::getenv("KORALI_WLAN");
  const std::string_view name = chosen ? chosen : "";
  if (name.empty() || name == kSystemService) return openSystemBackend();
  if (name.starts_with("file:")) return openFixtureBackend(name.substr(5));
  if (name != "none") {
    reportUnavailable("KORALI_WLAN=" + std::string(name) + " não é um serviço conhecido (" + std::string(kSystemService) +
                      ", file:ARQUIVO ou none)");
  }
  return nullptr;
}

template <typename T>
T* handOut(std::shared_ptr<T> block) {
  T* raw = block.get();
  keepUntilFreed(std::move(block));
  return raw;
}

// Texts the SDK keeps in WCHAR[256] arrays: 255 characters and the terminating zero.
void trimName(std::string& name) {
  if (name.size() >= kWlanMaxNameLength) name.resize(kWlanMaxNameLength - 1);
}

void trimSsid(DOT11_SSID& ssid) { ssid.uSSIDLength = std::min(ssid.uSSIDLength, kDot11SsidMaxLength); }

DWORD checkedCall(WlanHandle handle, const void* reserved, const void* out, WlanBackend*& backend) {
  if (reserved != nullptr || out == nullptr) return kErrorInvalidParameter;
  backend = backendOf(handle);
  return backend ? kErrorSuccess : kErrorInvalidHandle;
}

}  // namespace

WlanBackend* backendOf(WlanHandle handle) {
  auto found = openHandles.find(handle);
  return found == openHandles.end() ? nullptr : found->second.get();
}

void keepUntilFreed(std::shared_ptr<void> block) {
  const void* raw = block.get();
  handedOut[raw] = std::move(block);
}

void reportUnavailable(std::string_view reason, std::string_view systemDetail) {
  unavailableReason = utf8ToCp1252(reason);
  std::cerr << "korali: rede sem fio indisponível: " << reason << (systemDetail.empty() ? "" : ": ") << systemDetail
            << "\n";
}

std::string wlanUnavailableReason() { return unavailableReason; }

DWORD WlanOpenHandle(DWORD clientVersion, void* reserved, DWORD* negotiatedVersion,
                     WlanHandle* clientHandle) {
  if (reserved != nullptr || negotiatedVersion == nullptr || clientHandle == nullptr) return kErrorInvalidParameter;
  if (clientVersion != 1 && clientVersion != 2) return kErrorNotSupported;
  unavailableReason.clear();
  auto backend = openChosenBackend();
  if (!backend) return kErrorServiceNotActive;
  *negotiatedVersion = clientVersion;
  *clientHandle = ++lastHandle;
  openHandles[*clientHandle] = std::move(backend);
  return kErrorSuccess;
}

DWORD WlanCloseHandle(WlanHandle clientHandle, void* reserved) {
  if (reserved != nullptr) return kErrorInvalidParameter;
  return openHandles.erase(clientHandle) ? kErrorSuccess : kErrorInvalidHandle;
}

DWORD WlanEnumInterfaces(WlanHandle clientHandle, void* reserved, WLAN_INTERFACE_INFO_LIST** interfaceList) {
  WlanBackend* backend = nullptr;
  if (DWORD error = checkedCall(clientHandle, reserved, interfaceList, backend)) return error;
  auto list = std::make_shared<WLAN_INTERFACE_INFO_LIST>();
  if (DWORD error = backend->enumInterfaces(list->InterfaceInfo)) return error;
  for (auto& info : list->InterfaceInfo) trimName(info.strInterfaceDescription);
  list->dwNumberOfItems = static_cast<DWORD>(list->InterfaceInfo.size());
  *interfaceList = handOut(std::move(list));
  return kErrorSuccess;
}

DWORD WlanQueryInterface(WlanHandle clientHandle, const GUID* interfaceGuid, WLAN_INTF_OPCODE opCode,
                         void* reserved, DWORD* dataSize, void** data,
                         WLAN_OPCODE_VALUE_TYPE* opcodeValueType) {
  WlanBackend* backend = nullptr;
  if (DWORD error = checkedCall(clientHandle, reserved, data, backend)) return error;
  if (interfaceGuid == nullptr || dataSize == nullptr) return kErrorInvalidParameter;
  if (opCode != wlan_intf_opcode_current_connection) return kErrorNotSupported;
  auto connection = std::make_shared<WLAN_CONNECTION_ATTRIBUTES>();
  if (DWORD error = backend->currentConnection(*interfaceGuid, *connection)) return error;
  trimName(connection->strProfileName);
  trimSsid(connection->wlanAssociationAttributes.dot11Ssid);
  auto& quality = connection->wlanAssociationAttributes.wlanSignalQuality;
  quality = std::min<DWORD>(quality, 100);
  *dataSize = sizeof(WLAN_CONNECTION_ATTRIBUTES);
  *data = handOut(std::move(connection));
  if (opcodeValueType) *opcodeValueType = wlan_opcode_value_type_query_only;
  return kErrorSuccess;
}

DWORD WlanGetAvailableNetworkList(WlanHandle clientHandle, const GUID* interfaceGuid, DWORD /*flags*/,
                                  void* reserved, WLAN_AVAILABLE_NETWORK_LIST** networkList) {
  WlanBackend* backend = nullptr;
  if (DWORD error = checkedCall(clientHandle, reserved, networkList, backend)) return error;
  if (interfaceGuid == nullptr) return kErrorInvalidParameter;
  auto list = std::make_shared<WLAN_AVAILABLE_NETWORK_LIST>();
  if (DWORD error = backend->availableNetworks(*interfaceGuid, list->Network)) return error;
  for (auto& network : list->Network) {
    trimName(network.strProfileName);
    trimSsid(network.dot11Ssid);
    network.wlanSignalQuality = std::min<DWORD>(network.wlanSignalQuality, 100);
  }
  list->dwNumberOfItems = static_cast<DWORD>(list->Network.size());
  *networkList = handOut(std::move(list));
  return kErrorSuccess;
}

// Accepts exactly six two-digit pairs joined by colons, 6 * 2 + 5 = 17 characters, in either case:
// "1a" and "1A" both give 1 * 16 + 10 = 26. On failure octets keeps its old content.
bool parseMacAddress(std::string_view text, std::uint8_t (&octets)[6]) {
  if (text.size() != 17) return false;
  auto hexDigit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::uint8_t parsed[6];
  for (std::size_t i = 0; i < 6; ++i) {
    const int high = hexDigit(text[i * 3]), low = hexDigit(text[i * 3 + 1]);
    // The last pair has no colon after it; without i < 5 the test would read text[17], past the
    // end.
    if (high < 0 || low < 0 || (i < 5 && text[i * 3 + 2] != ':')) return false;
    parsed[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  std::memcpy(octets, parsed, 6);
  return true;
}

void setSsid(DOT11_SSID& ssid, std::string_view octets) {
  ssid.uSSIDLength = static_cast<DWORD>(std::min<std::size_t>(octets.size(), kDot11SsidMaxLength));
  std::memcpy(ssid.ucSSID, octets.data(), ssid.uSSIDLength);
}

// Erasing an unknown key does nothing, so null or a pointer already freed is ignored.
void WlanFreeMemory(void* memory) { handedOut.erase(memory); }

}  // namespace korali::platform
