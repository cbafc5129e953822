// The NetworkManager backend against NetworkManager emulated on a private system bus: what
// it asks the service (one GetAll per object, the access points all at once where it can,
// never a scan), its GUIDs and connections, and the open without the service. The values of
// the lists are checked through the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

#include "platform/system/Text.h"
#include "platform/wlan/Wlan.h"
#include "platform/wlan/WlanJoin.h"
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

// The access points of a list come in one GetManagedObjects; from a service without an object
// manager, one GetAll each. Either way the networks are the same.
TEST(WlanNetworkManager, ReadsWhatTheServiceHoldsWithOneCallPerObjectOrListAndNeverScans) {
  const struct {
    const char* scenario;
    std::size_t managedObjectCalls, accessPointReads;
  } cases[] = {{"report", 2, 0}, {"report-without-object-manager", 1, 9}};
  std::vector<std::vector<std::string>> names;  // of each scenario's networks
  for (const auto& c : cases) {
    test::NmMock mock(c.scenario);
    ASSERT_TRUE(mock.ready());
    DWORD error = 0;
    const WlanHandle handle = openNetworkManager(error);
    ASSERT_EQ(error, kErrorSuccess);
    names.emplace_back();
    for (const GUID& guid : interfaceGuids(handle)) {
      WLAN_AVAILABLE_NETWORK_LIST* networks = nullptr;
      ASSERT_EQ(WlanGetAvailableNetworkList(handle, &guid, 1, nullptr, &networks), kErrorSuccess);
      for (const auto& network : networks->Network) {
        names.back().emplace_back(reinterpret_cast<const char*>(network.dot11Ssid.ucSSID), network.dot11Ssid.uSSIDLength);
      }
      WlanFreeMemory(networks);
    }
    WlanCloseHandle(handle, nullptr);

    const std::string log = mock.callLog();
    EXPECT_TRUE(test::linesWith(log, "RequestScan").empty()) << log;
    EXPECT_TRUE(test::linesWith(log, " Get /").empty()) << log;  // no property read one by one
    // Each list asks for the managed objects, unless the service refused them once.
    const auto asked = test::linesWith(log, "GetManagedObjects");
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [](const std::string& l) { return l.ends_with("Objects"); }),
              static_cast<std::ptrdiff_t>(c.managedObjectCalls))
        << c.scenario << log;
    // Without them each access point is read once (9 in the scenario).
    EXPECT_EQ(test::linesWith(log, "GetAll /org/freedesktop/NetworkManager/AccessPoint/").size(), c.accessPointReads)
        << c.scenario << log;
    EXPECT_EQ(test::linesWith(log, "GetSettings").size(), 4u) << log;  // two saved networks, two lists
  }
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].size(), 8u);
  EXPECT_EQ(names[0], names[1]);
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

// The agent gives a key to NetworkManager alone: another program on the bus that asks it is
// refused before the user is asked anything.
TEST(WlanNetworkManager, TheSecretAgentAnswersNetworkManagerAlone) {
  test::NmMock mock("joining");
  ASSERT_TRUE(mock.ready());
  DWORD error = 0;
  const WlanHandle handle = openNetworkManager(error);
  bool asked = false;
  const WlanKeyRequest request = [](const DOT11_SSID&, bool, Secret& key, void* context) {
    *static_cast<bool*>(context) = true;
    return key.append('k');
  };
  ASSERT_EQ(WlanRegisterKeyRequest(handle, request, &asked), kErrorSuccess);
  const std::vector<std::string> registered = test::linesWith(mock.callLog(), "Register org.korali.wifi ");
  ASSERT_EQ(registered.size(), 1u);
  const std::string agent = registered.front().substr(registered.front().rfind(' ') + 1);

  sd_bus* other = nullptr;
  ASSERT_GE(sd_bus_open_system(&other), 0);
  sd_bus_message* call = nullptr;
  ASSERT_GE(sd_bus_message_new_method_call(other, &call, agent.c_str(), "/org/freedesktop/NetworkManager/SecretAgent",
                                           "org.freedesktop.NetworkManager.SecretAgent", "GetSecrets"),
            0);
  ASSERT_GE(sd_bus_message_append(call, "a{sa{sv}}osasu", 0, "/org/freedesktop/NetworkManager/Settings/0",
                                  "802-11-wireless-security", 0, 1u),
            0);
  std::string answer;
  const sd_bus_message_handler_t done = [](sd_bus_message* reply, void* result, sd_bus_error*) {
    const sd_bus_error* failure = sd_bus_message_get_error(reply);
    *static_cast<std::string*>(result) = failure ? failure->name : "a reply";
    return 0;
  };
  ASSERT_GE(sd_bus_call_async(other, nullptr, call, done, &answer, 5'000'000), 0);
  for (int i = 0; i < 500 && answer.empty(); ++i) {
    WlanPumpNotifications(handle, 10);
    while (sd_bus_process(other, nullptr) > 0) {
    }
  }
  EXPECT_EQ(answer, "org.freedesktop.DBus.Error.AccessDenied");
  EXPECT_FALSE(asked);
  sd_bus_message_unref(call);
  sd_bus_flush_close_unref(other);
  WlanCloseHandle(handle, nullptr);
}

}  // namespace
}  // namespace korali::platform
