// Listing the networks of a device that sees 200 access points (100 networks of two BSSIDs,
// 20 saved profiles), and one that sees 2000, through the NetworkManager backend, against
// NetworkManager emulated on a private bus. Targets: under 100 ms per list of 200, 150 ms
// per list of 2000.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/wlan/Wlan.h"
#include "tests/wifi/NmMock.h"

namespace korali::platform {
namespace {

void networkList(benchmark::State& state, const char* scenario) {
  test::NmMock mock(scenario);
  setenv("KORALI_WLAN", "nm", 1);
  DWORD version = 0;
  WlanHandle handle = 0;
  WLAN_INTERFACE_INFO_LIST* interfaces = nullptr;
  if (!mock.ready() || WlanOpenHandle(1, nullptr, &version, &handle) != kErrorSuccess ||
      WlanEnumInterfaces(handle, nullptr, &interfaces) != kErrorSuccess || interfaces->dwNumberOfItems != 1) {
    state.SkipWithError("NetworkManager mock not available");
    return;
  }
  const GUID guid = interfaces->InterfaceInfo[0].InterfaceGuid;
  DWORD networks = 0;
  for (auto _ : state) {
    WLAN_AVAILABLE_NETWORK_LIST* list = nullptr;
    if (WlanGetAvailableNetworkList(handle, &guid, 1, nullptr, &list) != kErrorSuccess) {
      state.SkipWithError("network list failed");
      break;
    }
    networks = list->dwNumberOfItems;
    WlanFreeMemory(list);
  }
  state.counters["networks"] = networks;
  WlanFreeMemory(interfaces);
  WlanCloseHandle(handle, nullptr);
}
BENCHMARK_CAPTURE(networkList, 200_access_points, "many")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(networkList, 2000_access_points, "crowd")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korali::platform
