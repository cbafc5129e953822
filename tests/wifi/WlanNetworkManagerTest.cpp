// The NetworkManager backend against NetworkManager emulated on a private system bus: what
// it asks the service (one GetAll per object, never a scan), its GUIDs and connections, and
// the open without the service. The values of the lists are checked through the report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/Text.h"
#include "platform/wlan/Wlan.h"
#include "tests/wifi/NmMock.h"
#include "tests/support/Environment.h"

namespace korali::platform {
namespace {

WlanHandle openNetworkManager(DWORD& error) {
  testing::setEnvironment("KORALI_WLAN", "nm");
  DWORD version = 0;
  WlanHandle handle = 0;
  error = WlanOpenHandle(1, nullptr, &version, &handle);
  return handle;
}

std::vector<GUID> interfaceGuids(WlanHandle handle) {
  std::vector<GUID> guids;
  WLAN_INTERFACE_INFO_LIST* list = nullptr;
  if (WlanEnumInterfaces(handle, nullptr, &list) != kErrorSuccess) return guids;
  for (const auto& info : list->InterfaceInfo) guids.push_back(info.InterfaceGuid);
  WlanFreeMemory(list);
  return guids;
}

std::vector<std::string> linesWith(const std::string& log, const std::string& word) {
  std::vector<std::string> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find(word) != std::string::npos) found.push_back(line);
  return found;
}

TEST(WlanNetworkManager, ReadsWhatTheServiceHoldsWithOneGetAllPerObjectAndNeverScans) {
  test::NmMock mock("report");
  ASSERT_TRUE(mock.ready());
  DWORD error = 0;
  const WlanHandle handle = openNetworkManager(error);
  ASSERT_EQ(error, kErrorSuccess);
  for (const GUID& guid : interfaceGuids(handle)) {
    WLAN_AVAILABLE_NETWORK_LIST* networks = nullptr;
    ASSERT_EQ(WlanGetAvailableNetworkList(handle, &guid, 1, nullptr, &networks), kErrorSuccess);
    WlanFreeMemory(networks);
  }
  WlanCloseHandle(handle, nullptr);

  const std::string log = mock.callLog();
  EXPECT_TRUE(linesWith(log, "RequestScan").empty()) << log;
  EXPECT_TRUE(linesWith(log, " Get /").empty()) << log;  // no property read one by one
  // Each access point once (9 in the scenario), each device's wireless side once for the list.
  EXPECT_EQ(linesWith(log, "GetAll /org/freedesktop/NetworkManager/AccessPoint/").size(), 9u) << log;
  EXPECT_EQ(linesWith(log, "GetSettings").size(), 4u) << log;  // two saved networks, two lists
}

TEST(WlanNetworkManager, GuidsAreStableAndDistinctAndOnlyWifiDevicesCount) {
  test::NmMock mock("report");
  ASSERT_TRUE(mock.ready());
  DWORD error = 0;
  const WlanHandle first = openNetworkManager(error), second = openNetworkManager(error);
  const auto guids = interfaceGuids(first);
  ASSERT_EQ(guids.size(), 2u);  // the wired device is not an interface
  EXPECT_NE(guids[0], guids[1]);
  EXPECT_EQ(interfaceGuids(second), guids);
  for (const GUID& guid : guids) EXPECT_EQ(guid.Data3 >> 12, 8) << "a version 8 identifier";
  WlanCloseHandle(first, nullptr);
  WlanCloseHandle(second, nullptr);
}

TEST(WlanNetworkManager, ConnectionOfTheActiveAccessPoint) {
  test::NmMock mock("report");
  ASSERT_TRUE(mock.ready());
  DWORD error = 0;
  const WlanHandle handle = openNetworkManager(error);
  const auto guids = interfaceGuids(handle);
  ASSERT_EQ(guids.size(), 2u);
  DWORD size = 0;
  void* data = nullptr;
  ASSERT_EQ(WlanQueryInterface(handle, &guids[0], wlan_intf_opcode_current_connection, nullptr, &size, &data,
                               nullptr),
            kErrorSuccess);
  const auto& connection = *static_cast<WLAN_CONNECTION_ATTRIBUTES*>(data);
  EXPECT_EQ(connection.strProfileName, "Casa");
  const std::uint8_t bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x60};
  EXPECT_EQ(std::memcmp(connection.wlanAssociationAttributes.dot11Bssid, bssid, 6), 0);
  EXPECT_EQ(connection.wlanAssociationAttributes.wlanSignalQuality, 64u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(connection.wlanAssociationAttributes.dot11Ssid.ucSSID),
                        connection.wlanAssociationAttributes.dot11Ssid.uSSIDLength),
            "Casa");
  WlanFreeMemory(data);
  data = nullptr;
  EXPECT_EQ(WlanQueryInterface(handle, &guids[1], wlan_intf_opcode_current_connection, nullptr, &size, &data,
                               nullptr),
            kErrorInvalidState);
  EXPECT_EQ(data, nullptr);
  WlanCloseHandle(handle, nullptr);
}

// Devices that never answer are not "no devices": the listing fails, so the user hears an
// error instead of "Número de interfaces de rede: 0".
TEST(WlanNetworkManager, DevicesThatDoNotAnswerFailTheListing) {
  test::NmMock mock("hung");
  ASSERT_TRUE(mock.ready());
  DWORD error = 0;
  const WlanHandle handle = openNetworkManager(error);
  ASSERT_EQ(error, kErrorSuccess);
  WLAN_INTERFACE_INFO_LIST* list = nullptr;
  EXPECT_NE(WlanEnumInterfaces(handle, nullptr, &list), kErrorSuccess);
  if (list) WlanFreeMemory(list);
  WlanCloseHandle(handle, nullptr);
}

// The reason is the user's, in Portuguese; standard error has it too, with the system's own
// words after it.
TEST(WlanNetworkManager, WithoutTheServiceTheOpenFailsAndSaysWhy) {
  {
    test::NmMock bare("bare");  // a system bus where NetworkManager does not run
    ASSERT_TRUE(bare.ready());
    DWORD error = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(openNetworkManager(error), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "korali: rede sem fio indisponível: o NetworkManager não está em execução no barramento do sistema\n");
    EXPECT_EQ(wlanUnavailableReason(), cp1252("o NetworkManager não está em execução no barramento do sistema"));
    EXPECT_EQ(error, kErrorServiceNotActive);
  }
  testing::setEnvironment("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/korali-bus");  // no bus at all
  DWORD error = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(openNetworkManager(error), 0u);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("sem acesso ao barramento do sistema (D-Bus): "), std::string::npos) << said;
  EXPECT_EQ(wlanUnavailableReason(), "sem acesso ao barramento do sistema (D-Bus)");
  EXPECT_EQ(error, kErrorServiceNotActive);
  testing::unsetEnvironment("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
}  // namespace korali::platform
