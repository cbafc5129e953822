// The native Wi-Fi backend on recorded answers of the Windows service, in the SDK's own record
// layout: the same neighbourhood as a fixture file gives the same interfaces, connections and
// networks; wide names become code page 1252; a connection still being made is none; every
// block the service handed out is given back; a service that is not running says why.
#include "platform/wlan/NativeWifi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/system/Text.h"
#include "platform/wlan/WlanBackend.h"

namespace korali::platform {
namespace {

using namespace nativewifi;

struct Interface {
  GUID guid;
  std::u16string description;
  bool connected = false;
  std::u16string profile;
  std::string bssid;  // six octets
  DWORD quality = 0;
  DWORD state = kInterfaceStateConnected;  // of the connection, when there is one
  std::vector<NetworkRecord> networks;
};

// The answers the service gives, and what the backend still holds of them.
struct Service {
  DWORD openError = kErrorSuccess;
  DWORD connectionSize = sizeof(ConnectionRecord);
  std::vector<Interface> interfaces;
  int blocksOut = 0;
  bool closed = false;
};
Service service;

template <typename T>
T* handOut(std::size_t bytes) {
  ++service.blocksOut;
  return static_cast<T*>(::operator new(bytes));
}

template <std::size_t N>
void copyWide(char16_t (&to)[N], const std::u16string& from) {
  std::fill(std::begin(to), std::end(to), u'\0');
  std::copy_n(from.begin(), std::min(from.size(), N), to);
}

const Interface* find(const GUID* guid) {
  for (const Interface& i : service.interfaces)
    if (std::memcmp(&i.guid, guid, sizeof(GUID)) == 0) return &i;
  return nullptr;
}

const Calls kRecorded = {
    [](DWORD, DWORD* negotiated, ClientHandle* handle) {
      *negotiated = 2;
      *handle = 1;
      return service.openError;
    },
    [](ClientHandle) {
      service.closed = true;
      return kErrorSuccess;
    },
    [](ClientHandle, InterfaceList** list) {
      const std::size_t n = service.interfaces.size();
      *list = handOut<InterfaceList>(sizeof(InterfaceList) + sizeof(InterfaceRecord) * (n ? n - 1 : 0));
      (*list)->dwNumberOfItems = static_cast<DWORD>(n);
      (*list)->dwIndex = 0;
      for (std::size_t i = 0; i < n; ++i) {
        (*list)->InterfaceInfo[i].InterfaceGuid = service.interfaces[i].guid;
        copyWide((*list)->InterfaceInfo[i].strInterfaceDescription, service.interfaces[i].description);
        (*list)->InterfaceInfo[i].isState = service.interfaces[i].connected ? kInterfaceStateConnected : 0;
      }
      return kErrorSuccess;
    },
    [](ClientHandle, const GUID* guid, DWORD* size, ConnectionRecord** data) {
      const Interface* i = find(guid);
      if (!i) return kErrorNotFound;
      if (!i->connected) return kErrorInvalidState;  // what the service says of an idle interface
      *data = handOut<ConnectionRecord>(sizeof(ConnectionRecord));
      **data = ConnectionRecord{};
      (*data)->isState = i->state;
      copyWide((*data)->strProfileName, i->profile);
      std::memcpy((*data)->wlanAssociationAttributes.dot11Bssid, i->bssid.data(), 6);
      (*data)->wlanAssociationAttributes.wlanSignalQuality = i->quality;
      *size = service.connectionSize;
      return kErrorSuccess;
    },
    [](ClientHandle, const GUID* guid, DWORD, NetworkList** list) {
      const Interface* i = find(guid);
      if (!i) return kErrorNotFound;
      const std::size_t n = i->networks.size();
      *list = handOut<NetworkList>(sizeof(NetworkList) + sizeof(NetworkRecord) * (n ? n - 1 : 0));
      (*list)->dwNumberOfItems = static_cast<DWORD>(n);
      (*list)->dwIndex = 0;
      for (std::size_t k = 0; k < n; ++k) (*list)->Network[k] = i->networks[k];
      return kErrorSuccess;
    },
    [](void* block) {
      --service.blocksOut;
      ::operator delete(block);
    },
};

GUID guid(std::uint32_t first, std::uint16_t second, std::uint16_t third, std::vector<std::uint8_t> last) {
  GUID g;
  g.Data1 = first;
  g.Data2 = second;
  g.Data3 = third;
  std::copy(last.begin(), last.end(), g.Data4);
  return g;
}

NetworkRecord network(const std::u16string& profile, const std::string& ssid, DWORD quality, bool secure, DWORD auth,
                      DWORD cipher) {
  NetworkRecord r{};
  copyWide(r.strProfileName, profile);
  setSsid(r.dot11Ssid, ssid);
  r.wlanSignalQuality = quality;
  r.bSecurityEnabled = secure;
  r.dot11DefaultAuthAlgorithm = auth;
  r.dot11DefaultCipherAlgorithm = cipher;
  return r;
}

// tests/wifi/fixtures/two-interfaces.txt as the Windows service answers it.
std::vector<Interface> twoInterfaces() {
  Interface idle, home;
  idle.guid = guid(0x0E3AC8A2, 0x54D9, 0x4E8B, {0x9C, 0x51, 0x9A, 0x3B, 0x7F, 0x2E, 0x1C, 0x40});
  idle.description = u"Adaptador USB sem fio";
  home.guid = guid(0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA});
  home.description = u"Intel Wi-Fi 6 AX201";
  home.connected = true;
  home.profile = u"Casa";
  home.bssid = std::string("\x00\x1a\x2b\x3c\x4d\x5e", 6);
  home.quality = 75;
  home.networks = {network(u"Casa", "Casa", 81, true, 7, 4),
                   network(u"", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 12, true, 8, 4),
                   network(u"", "Caf\xC3\xA9", 0, false, 1, 3)};
  return {idle, home};
}

class NativeWifi : public ::testing::Test {
 protected:
  void SetUp() override {
    service = Service{};
    service.interfaces = twoInterfaces();
  }
  void TearDown() override { EXPECT_EQ(service.blocksOut, 0) << "blocks the backend did not give back"; }
};

std::string text(const DOT11_SSID& ssid) { return std::string(reinterpret_cast<const char*>(ssid.ucSSID), ssid.uSSIDLength); }

TEST_F(NativeWifi, RecordedAnswersGiveWhatTheFixtureGives) {
  {
    const auto native = openBackend(kRecorded);
    const auto fixture = openFixtureBackend(std::string(KORALI_WIFI_FIXTURES) + "/two-interfaces.txt");
    ASSERT_TRUE(native && fixture);
    std::vector<WLAN_INTERFACE_INFO> got, expected;
    ASSERT_EQ(native->enumInterfaces(got), kErrorSuccess);
    ASSERT_EQ(fixture->enumInterfaces(expected), kErrorSuccess);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(expected[i].strInterfaceDescription);
      EXPECT_EQ(std::memcmp(&got[i].InterfaceGuid, &expected[i].InterfaceGuid, sizeof(GUID)), 0);
      EXPECT_EQ(got[i].strInterfaceDescription, expected[i].strInterfaceDescription);
      WLAN_CONNECTION_ATTRIBUTES gotConnection, expectedConnection;
      ASSERT_EQ(native->currentConnection(got[i].InterfaceGuid, gotConnection),
                fixture->currentConnection(expected[i].InterfaceGuid, expectedConnection));
      EXPECT_EQ(gotConnection.strProfileName, expectedConnection.strProfileName);
      EXPECT_EQ(std::memcmp(gotConnection.wlanAssociationAttributes.dot11Bssid,
                            expectedConnection.wlanAssociationAttributes.dot11Bssid, 6), 0);
      EXPECT_EQ(gotConnection.wlanAssociationAttributes.wlanSignalQuality,
                expectedConnection.wlanAssociationAttributes.wlanSignalQuality);
      std::vector<WLAN_AVAILABLE_NETWORK> gotNetworks, expectedNetworks;
      ASSERT_EQ(native->availableNetworks(got[i].InterfaceGuid, gotNetworks), kErrorSuccess);
      ASSERT_EQ(fixture->availableNetworks(expected[i].InterfaceGuid, expectedNetworks), kErrorSuccess);
      ASSERT_EQ(gotNetworks.size(), expectedNetworks.size());
      for (std::size_t k = 0; k < gotNetworks.size(); ++k) {
        const WLAN_AVAILABLE_NETWORK &a = gotNetworks[k], &b = expectedNetworks[k];
        EXPECT_EQ(a.strProfileName, b.strProfileName) << k;
        EXPECT_EQ(text(a.dot11Ssid), text(b.dot11Ssid)) << k;
        EXPECT_EQ(a.wlanSignalQuality, b.wlanSignalQuality) << k;
        EXPECT_EQ(a.bSecurityEnabled, b.bSecurityEnabled) << k;
        EXPECT_EQ(a.dot11DefaultAuthAlgorithm, b.dot11DefaultAuthAlgorithm) << k;
        EXPECT_EQ(a.dot11DefaultCipherAlgorithm, b.dot11DefaultCipherAlgorithm) << k;
      }
    }
  }
  EXPECT_TRUE(service.closed) << "the client handle is closed with the backend";
}

TEST_F(NativeWifi, WideNamesBecomeCodePage1252) {
  const struct {
    std::u16string wide;
    std::string expected;
  } cases[] = {
      {u"Caf\u00E9 \u00C7", "Caf\xE9 \xC7"},
      {u"\u20AC5", "\x80" "5"},                // the euro sign has a place in 1252
      {u"\u03A9mega", "?mega"},                // Greek has none
      {u"\U0001F600x", "?x"},                  // one character outside the plane, one '?'
      {std::u16string(300, u'a'), std::string(256, 'a')},  // no terminator: all 256
  };
  for (const auto& c : cases) {
    char16_t name[kWlanMaxNameLength];
    copyWide(name, c.wide);
    EXPECT_EQ(nameFromWide(name), c.expected) << platform::cp1252ToUtf8(c.expected);
  }
}

TEST_F(NativeWifi, AConnectionNotYetMadeOrCutShortIsNone) {
  const auto native = openBackend(kRecorded);
  ASSERT_TRUE(native);
  const GUID home = service.interfaces[1].guid;
  WLAN_CONNECTION_ATTRIBUTES connection;
  service.interfaces[1].state = kInterfaceStateConnected + 4;  // authenticating
  EXPECT_EQ(native->currentConnection(home, connection), kErrorInvalidState);
  service.interfaces[1].state = kInterfaceStateConnected;
  service.connectionSize = sizeof(ConnectionRecord) - 1;
  EXPECT_EQ(native->currentConnection(home, connection), kErrorGenFailure);
  EXPECT_EQ(native->currentConnection(GUID{}, connection), kErrorNotFound);
}

TEST_F(NativeWifi, AServiceThatDoesNotAnswerSaysWhy) {
  const struct {
    DWORD error;
    const char* reason;
  } cases[] = {
      {kErrorServiceNotActive, "o serviço de configuração automática de rede sem fio (WLAN AutoConfig) não está ativo"},
      {kErrorInvalidParameter, "o serviço de rede sem fio do Windows não respondeu"},
  };
  for (const auto& c : cases) {
    service.openError = c.error;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(openBackend(kRecorded), nullptr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(wlanUnavailableReason(), platform::cp1252(c.reason));
    EXPECT_NE(said.find("código " + std::to_string(c.error)), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace korali::platform
