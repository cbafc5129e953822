// The native Wi-Fi API's answers, recorded in the SDK's layout, through the backend that reads
// them: the records it hands on, its failures, and that every block and the handle go back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/Text.h"
#include "platform/wlan/NativeWifi.h"

namespace korali::platform::nativewifi {
namespace {

constexpr GUID kGuid{0x3F2504E0, 0x4F89, 0x11D3, {0x9A, 0x0C, 0x03, 0x05, 0xE8, 0x2C, 0x33, 0x01}};

// What the recorded service answers, and what was asked of it.
struct Recording {
  DWORD openResult = kErrorSuccess;
  DWORD callResult = kErrorSuccess;
  std::vector<InterfaceRecord> interfaces;
  ConnectionRecord connection{};
  DWORD connectionSize = sizeof(ConnectionRecord);
  std::vector<NetworkRecord> networks;
  int blocksOut = 0;
  bool closed = false;
} recording;

template <typename Entry>
void* listBlock(const std::vector<Entry>& entries) {
  // The header (count, index) and the entries after it, as the service lays them out.
  auto* block = static_cast<DWORD*>(std::calloc(1, 2 * sizeof(DWORD) + (entries.size() + 1) * sizeof(Entry)));
  block[0] = static_cast<DWORD>(entries.size());
  if (!entries.empty()) std::memcpy(block + 2, entries.data(), entries.size() * sizeof(Entry));
  ++recording.blocksOut;
  return block;
}

const Calls kRecorded{
    [](DWORD version, DWORD* negotiated, ClientHandle* handle) {
      *negotiated = version;
      *handle = 42;
      recording.closed = false;
      return recording.openResult;
    },
    [](ClientHandle handle) -> DWORD {
      recording.closed = handle == 42;
      return kErrorSuccess;
    },
    [](ClientHandle, InterfaceList** list) {
      if (recording.callResult == kErrorSuccess) *list = static_cast<InterfaceList*>(listBlock(recording.interfaces));
      return recording.callResult;
    },
    [](ClientHandle, const GUID* guid, DWORD* size, ConnectionRecord** data) {
      if (recording.callResult != kErrorSuccess) return recording.callResult;
      if (!(*guid == kGuid)) return kErrorNotFound;
      *data = static_cast<ConnectionRecord*>(std::malloc(sizeof(ConnectionRecord)));
      **data = recording.connection;
      *size = recording.connectionSize;
      ++recording.blocksOut;
      return kErrorSuccess;
    },
    [](ClientHandle, const GUID*, DWORD, NetworkList** list) {
      if (recording.callResult == kErrorSuccess) *list = static_cast<NetworkList*>(listBlock(recording.networks));
      return recording.callResult;
    },
    [](void* memory) {
      std::free(memory);
      --recording.blocksOut;
    },
    // Joining is recorded in NativeWifiJoinTest.cpp.
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

template <std::size_t N>
void setWide(char16_t (&field)[N], std::u16string_view text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), N) * sizeof(char16_t));
}

DOT11_SSID ssid(std::string_view octets) {
  DOT11_SSID out;
  setSsid(out, octets);
  return out;
}

class NativeWifi : public ::testing::Test {
 protected:
  void SetUp() override { recording = Recording{}; }
  void TearDown() override { EXPECT_EQ(recording.blocksOut, 0) << "a block the service handed out was not given back"; }
};

TEST_F(NativeWifi, NamesAreTakenUpToTheirZeroInCodePage1252) {
  struct Case {
    std::u16string wide;
    std::string expected;  // UTF-8 here, code page 1252 in the record
  } cases[] = {
      {u"Intel\u00AE Wi-Fi 6 AX201", "Intel® Wi-Fi 6 AX201"},
      {u"Caf\u00E9 \u20AC", "Café €"},           // the euro sign is one of code page 1252's
      {u"\u0421\u0435\u0442\u044C", "????"},    // letters it lacks
      {u"a\U0001F600b", "a?b"},                  // a surrogate pair is one character
      {std::u16string{u'a', 0xDC00, u'b', 0xD800}, "a?b?"},  // lone surrogates
      {std::u16string(u"ab\0cd", 5), "ab"},
  };
  for (const Case& c : cases) {
    char16_t field[kWlanMaxNameLength];
    setWide(field, c.wide);
    EXPECT_EQ(nameFromWide(field), utf8ToCp1252(c.expected)) << c.expected;
  }
  char16_t full[kWlanMaxNameLength];
  std::fill(std::begin(full), std::end(full), u'x');
  EXPECT_EQ(nameFromWide(full), std::string(kWlanMaxNameLength, 'x')) << "a name without a zero ends with its field";
}

TEST_F(NativeWifi, InterfacesConnectionAndNetworksAreHandedOnAsTheServiceSaidThem) {
  InterfaceRecord adapter{};
  adapter.InterfaceGuid = kGuid;
  setWide(adapter.strInterfaceDescription, u"Adaptador sem fio");
  adapter.isState = kInterfaceStateConnected;
  recording.interfaces = {adapter, adapter};
  recording.interfaces[1].InterfaceGuid.Data1 = 7;

  recording.connection.isState = kInterfaceStateConnected;
  setWide(recording.connection.strProfileName, u"Casa \u00C1gua");
  recording.connection.wlanAssociationAttributes.dot11Ssid = ssid("Casa");
  const std::uint8_t bssid[6] = {0x02, 0x00, 0x5E, 0x10, 0x00, 0x01};
  std::memcpy(recording.connection.wlanAssociationAttributes.dot11Bssid, bssid, 6);
  recording.connection.wlanAssociationAttributes.wlanSignalQuality = 75;

  NetworkRecord secured{};
  setWide(secured.strProfileName, u"Casa");
  secured.dot11Ssid = ssid("Casa");
  secured.wlanSignalQuality = 82;
  secured.bSecurityEnabled = 0xFFFFFFFF;  // any true BOOL
  secured.dot11DefaultAuthAlgorithm = DOT11_AUTH_ALGO_RSNA_PSK;
  secured.dot11DefaultCipherAlgorithm = DOT11_CIPHER_ALGO_CCMP;
  NetworkRecord open{};
  open.dot11Ssid = ssid(std::string("Caf\xC3\xA9\0x", 7));  // octets as they are
  open.wlanSignalQuality = 5;
  open.dot11DefaultAuthAlgorithm = DOT11_AUTH_ALGO_80211_OPEN;
  recording.networks = {secured, open};

  std::unique_ptr<WlanBackend> backend = openBackend(kRecorded);
  ASSERT_TRUE(backend);
  std::vector<WLAN_INTERFACE_INFO> interfaces;
  ASSERT_EQ(backend->enumInterfaces(interfaces), kErrorSuccess);
  ASSERT_EQ(interfaces.size(), 2u);
  EXPECT_EQ(interfaces[0].InterfaceGuid, kGuid);
  EXPECT_EQ(interfaces[1].InterfaceGuid.Data1, 7u);
  EXPECT_EQ(interfaces[0].strInterfaceDescription, "Adaptador sem fio");

  WLAN_CONNECTION_ATTRIBUTES connection;
  ASSERT_EQ(backend->currentConnection(kGuid, connection), kErrorSuccess);
  EXPECT_EQ(connection.strProfileName, utf8ToCp1252("Casa Água"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(connection.wlanAssociationAttributes.dot11Ssid.ucSSID),
                        connection.wlanAssociationAttributes.dot11Ssid.uSSIDLength),
            "Casa");
  EXPECT_EQ(std::memcmp(connection.wlanAssociationAttributes.dot11Bssid, bssid, 6), 0);
  EXPECT_EQ(connection.wlanAssociationAttributes.wlanSignalQuality, 75u);

  std::vector<WLAN_AVAILABLE_NETWORK> networks;
  ASSERT_EQ(backend->availableNetworks(kGuid, networks), kErrorSuccess);
  ASSERT_EQ(networks.size(), 2u);
  EXPECT_EQ(networks[0].strProfileName, "Casa");
  EXPECT_EQ(networks[0].wlanSignalQuality, 82u);
  EXPECT_EQ(networks[0].bSecurityEnabled, 1u);
  EXPECT_EQ(networks[0].dot11DefaultAuthAlgorithm, DOT11_AUTH_ALGO_RSNA_PSK);
  EXPECT_EQ(networks[0].dot11DefaultCipherAlgorithm, DOT11_CIPHER_ALGO_CCMP);
  EXPECT_EQ(networks[1].strProfileName, "");
  EXPECT_EQ(networks[1].bSecurityEnabled, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(networks[1].dot11Ssid.ucSSID), networks[1].dot11Ssid.uSSIDLength),
            std::string("Caf\xC3\xA9\0x", 7));

  backend.reset();
  EXPECT_TRUE(recording.closed) << "the handle goes back with the backend";
}

TEST_F(NativeWifi, AConnectionThatIsNotWholeIsNone) {
  struct Case {
    const char* what;
    DWORD state;
    DWORD size;
    DWORD callResult;
    DWORD expected;
  } cases[] = {
      {"associating", 5, sizeof(ConnectionRecord), kErrorSuccess, kErrorInvalidState},
      {"disconnected", 4, sizeof(ConnectionRecord), kErrorSuccess, kErrorInvalidState},
      {"a short answer", kInterfaceStateConnected, 16, kErrorSuccess, kErrorGenFailure},
      {"the service's own refusal", kInterfaceStateConnected, sizeof(ConnectionRecord), kErrorInvalidState,
       kErrorInvalidState},
  };
  std::unique_ptr<WlanBackend> backend = openBackend(kRecorded);
  ASSERT_TRUE(backend);
  for (const Case& c : cases) {
    recording.connection.isState = c.state;
    recording.connectionSize = c.size;
    recording.callResult = c.callResult;
    WLAN_CONNECTION_ATTRIBUTES connection;
    EXPECT_EQ(backend->currentConnection(kGuid, connection), c.expected) << c.what;
  }
  recording.callResult = kErrorSuccess;
  WLAN_CONNECTION_ATTRIBUTES connection;
  const GUID other{1, 2, 3, {}};
  EXPECT_EQ(backend->currentConnection(other, connection), kErrorNotFound);
}

TEST_F(NativeWifi, FailuresOfTheServiceArePassedOnAndAnOpenThatFailsSaysWhy) {
  std::unique_ptr<WlanBackend> backend = openBackend(kRecorded);
  ASSERT_TRUE(backend);
  recording.callResult = kErrorNotSupported;
  std::vector<WLAN_INTERFACE_INFO> interfaces;
  std::vector<WLAN_AVAILABLE_NETWORK> networks;
  EXPECT_EQ(backend->enumInterfaces(interfaces), kErrorNotSupported);
  EXPECT_EQ(backend->availableNetworks(kGuid, networks), kErrorNotSupported);
  EXPECT_TRUE(interfaces.empty() && networks.empty());
  backend.reset();

  recording.openResult = kErrorServiceNotActive;
  EXPECT_FALSE(openBackend(kRecorded));
  EXPECT_NE(cp1252ToUtf8(wlanUnavailableReason()).find("WLAN AutoConfig"), std::string::npos) << wlanUnavailableReason();
  recording.openResult = kErrorGenFailure;
  EXPECT_FALSE(openBackend(kRecorded));
  EXPECT_FALSE(wlanUnavailableReason().empty());
}

}  // namespace
}  // namespace korali::platform::nativewifi
