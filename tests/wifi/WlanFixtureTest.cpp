// The six calls of the wireless service over its fixture backend: handles, memory, the
// records and their failures, and the fixture file's checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>

#include "platform/system/Text.h"
#include "platform/wlan/Wlan.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Environment.h"

namespace korali::platform {
namespace {

// Gives each test its own folder and at most one handle to close. A handle_ of 0 means nothing is
// open, so a test that closes the handle itself sets it back to 0 to keep TearDown from closing it
// again.
class WlanFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    if (handle_) WlanCloseHandle(handle_, nullptr);
  }

  // Writes the text to the same file name each time and points KORALI_WLAN at it before opening,
  // because that variable selects what the open reads. The result goes into handle_, so an earlier
  // handle has to be closed first or it is lost.
  DWORD open(const std::string& fixture) {
    const std::string path = folder_.write("fixture.txt", fixture);
    testing::setEnvironment("KORALI_WLAN", "file:" + path);
    DWORD version = 0;
    return WlanOpenHandle(2, nullptr, &version, &handle_);
  }

  WlanHandle handle_ = 0;
  korali::testing::TempFolder folder_{"wlan"};
};

// The first interface is connected and sees one network; the second has no [connection] and its
// network listing is told to fail, which gives the failure test both cases. The profile holds é as
// two UTF-8 bytes. After C++ escaping, the ssid line in the file reads \xFF, two spaces, "A b" and
// a doubled backslash.
const char* kFixture =
    "[interface]\n"
    "guid = {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
    "description = Intel Wi-Fi\n"
    "[connection]\n"
    "profile = Caf\xC3\xA9\n"
    "bssid = 00:1a:2b:3c:4d:5e\n"
    "quality = 75\n"
    "[network]\n"
    "ssid = \\xFF  A b\\\\\n"
    "quality = 9\n"
    "secure = yes\n"
    "auth = 0x80000000\n"
    "cipher = 0x101\n"
    "[interface]\n"
    "guid = {00000000-0000-0000-0000-000000000002}\n"
    "networks = fail\n";

// The first three groups of the text form are numbers, and the last two are eight single bytes in
// written order: B31D-00DD010662DA becomes B3, 1D, 00, DD, 01, 06, 62, DA.
const GUID kFirst{0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
const GUID kSecond{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};

TEST_F(WlanFixture, RecordsAsTheFileDescribesThem) {
  ASSERT_EQ(open(kFixture), kErrorSuccess);
  WLAN_INTERFACE_INFO_LIST* interfaces = nullptr;
  ASSERT_EQ(WlanEnumInterfaces(handle_, nullptr, &interfaces), kErrorSuccess);
  ASSERT_EQ(interfaces->dwNumberOfItems, 2u);
  EXPECT_EQ(interfaces->InterfaceInfo[0].InterfaceGuid, kFirst);
  EXPECT_EQ(interfaces->InterfaceInfo[0].strInterfaceDescription, "Intel Wi-Fi");
  EXPECT_EQ(interfaces->InterfaceInfo[1].InterfaceGuid, kSecond);
  // The list can go now because the later calls name the interface by kFirst, not by a pointer
  // into it.
  WlanFreeMemory(interfaces);

  DWORD size = 0;
  void* data = nullptr;
  ASSERT_EQ(WlanQueryInterface(handle_, &kFirst, wlan_intf_opcode_current_connection, nullptr, &size, &data, nullptr),
            kErrorSuccess);
  // The size is asserted before the cast, so a block of another size stops the test instead of
  // being read as this record.
  ASSERT_EQ(size, sizeof(WLAN_CONNECTION_ATTRIBUTES));
  const auto* connection = static_cast<WLAN_CONNECTION_ATTRIBUTES*>(data);
  // The two UTF-8 bytes C3 A9 of the file have become the single byte E9.
  EXPECT_EQ(connection->strProfileName, "Caf\xE9");  // code page 1252
  const std::uint8_t bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  EXPECT_EQ(std::memcmp(connection->wlanAssociationAttributes.dot11Bssid, bssid, 6), 0);
  EXPECT_EQ(connection->wlanAssociationAttributes.wlanSignalQuality, 75u);
  WlanFreeMemory(data);

  WLAN_AVAILABLE_NETWORK_LIST* networks = nullptr;
  ASSERT_EQ(WlanGetAvailableNetworkList(handle_, &kFirst, 1, nullptr, &networks), kErrorSuccess);
  ASSERT_EQ(networks->dwNumberOfItems, 1u);
  const WLAN_AVAILABLE_NETWORK& network = networks->Network[0];
  // Built from the stated length because an SSID is plain octets with no terminator. Seven are
  // expected: FF, two spaces, A, a space, b and one backslash, so the inner spaces survive and the
  // doubled backslash counts once.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(network.dot11Ssid.ucSSID), network.dot11Ssid.uSSIDLength),
            "\xFF  A b\\");
  EXPECT_EQ(network.strProfileName, "");
  EXPECT_EQ(network.wlanSignalQuality, 9u);
  EXPECT_EQ(network.bSecurityEnabled, 1u);
  // This value needs the top bit of 32, so it would show a reading through a signed or narrower
  // number.
  EXPECT_EQ(network.dot11DefaultAuthAlgorithm, 0x80000000u);
  EXPECT_EQ(network.dot11DefaultCipherAlgorithm, 0x101u);
  WlanFreeMemory(networks);
}

TEST_F(WlanFixture, FailuresOfTheCalls) {
  ASSERT_EQ(open(kFixture), kErrorSuccess);
  DWORD size = 0;
  void* data = nullptr;
  WLAN_AVAILABLE_NETWORK_LIST* networks = nullptr;
  WLAN_INTERFACE_INFO_LIST* interfaces = nullptr;
  const GUID unknown{1, 2, 3, {}};
  // Captures size and data by reference, so the one null check after the four failing queries
  // covers them together.
  auto query = [&](WlanHandle handle, const GUID& guid) {
    return WlanQueryInterface(handle, &guid, wlan_intf_opcode_current_connection, nullptr, &size, &data, nullptr);
  };
  EXPECT_EQ(query(handle_, kSecond), kErrorInvalidState);  // not connected
  EXPECT_EQ(query(handle_, unknown), kErrorNotFound);
  EXPECT_EQ(query(handle_ + 1, kFirst), kErrorInvalidHandle);
  // The interface is connected and the handle open, so the opcode alone accounts for this failure.
  EXPECT_EQ(WlanQueryInterface(handle_, &kFirst, WLAN_INTF_OPCODE(8), nullptr, &size, &data, nullptr),
            kErrorNotSupported);
  EXPECT_EQ(data, nullptr);
  // A known interface whose listing fails and an unknown interface must give different codes.
  EXPECT_EQ(WlanGetAvailableNetworkList(handle_, &kSecond, 1, nullptr, &networks), kErrorGenFailure);
  EXPECT_EQ(WlanGetAvailableNetworkList(handle_, &unknown, 1, nullptr, &networks), kErrorNotFound);
  EXPECT_EQ(networks, nullptr);
  // Its address serves as a non-null reserved argument here, and below as a pointer the service
  // never handed out.
  int reserved = 0;
  EXPECT_EQ(WlanEnumInterfaces(handle_, &reserved, &interfaces), kErrorInvalidParameter);
  EXPECT_EQ(WlanEnumInterfaces(handle_, nullptr, nullptr), kErrorInvalidParameter);

  EXPECT_EQ(WlanCloseHandle(handle_, nullptr), kErrorSuccess);
  EXPECT_EQ(WlanEnumInterfaces(handle_, nullptr, &interfaces), kErrorInvalidHandle);
  EXPECT_EQ(WlanCloseHandle(handle_, nullptr), kErrorInvalidHandle);
  // The handle is already closed, so TearDown must find nothing to close.
  handle_ = 0;
  WlanFreeMemory(&reserved);  // not a block of the service: ignored
}

TEST_F(WlanFixture, BlocksOutliveTheirHandle) {
  ASSERT_EQ(open(kFixture), kErrorSuccess);
  WLAN_INTERFACE_INFO_LIST* interfaces = nullptr;
  ASSERT_EQ(WlanEnumInterfaces(handle_, nullptr, &interfaces), kErrorSuccess);
  ASSERT_EQ(WlanCloseHandle(handle_, nullptr), kErrorSuccess);
  handle_ = 0;
  // Read after the close on purpose: the list stays valid until its own WlanFreeMemory.
  EXPECT_EQ(interfaces->InterfaceInfo[0].strInterfaceDescription, "Intel Wi-Fi");
  WlanFreeMemory(interfaces);
}

// Each says why, in the user's words: the file, the line and what does not fit there.
TEST_F(WlanFixture, BadFilesFailTheOpenAndSayWhy) {
  const std::string guid = "[interface]\nguid = {00000000-0000-0000-0000-000000000001}\n";
  // A reason names a line when one line is at fault. A missing key has no line to point at, so
  // "sem guid" and "sem cipher" follow a plain colon. The auth case is 4294967296, one more than
  // 32 bits can hold, and the ssid case has 33 characters, one above the limit.
  const std::pair<std::string, const char*> cases[] = {
      {"[network]\nquality = 1\nsecure = no\nauth = 1\ncipher = 0\n", ", linha 1: [network] antes de qualquer [interface]"},
      {"[interface]\n", ": [interface] sem guid"},
      {"[interface]\nguid = {6B29FC40-CA47-1067-B31D-00DD010662D}\n", ", linha 2: guid inválido"},  // one digit short
      {"[interface]\nguid = {6B29FC40-CA47-1067-B31D-00DD010662DG}\n", ", linha 2: guid inválido"},
      {guid + "[connection]\nbssid = 00:11:22:33:44\nquality = 5\n", ", linha 4: bssid inválido"},
      {guid + "[connection]\nbssid = 00:11:22:33:44:55\nquality = 101\n", ", linha 5: quality inválido (de 0 a 100)"},
      {guid + "[connection]\nbssid = 00:11:22:33:44:55\nquality = 5\n[connection]\nbssid = 00:11:22:33:44:55\nquality = 5\n",
       ", linha 6: uma segunda [connection] na mesma interface"},
      {guid + "[network]\nssid = 123456789012345678901234567890123\nquality = 1\nsecure = no\nauth = 1\ncipher = 0\n",
       ", linha 4: ssid inválido (no máximo 32 octetos)"},
      {guid + "[network]\nssid = \\x4\nquality = 1\nsecure = no\nauth = 1\ncipher = 0\n",
       ", linha 4: ssid inválido (no máximo 32 octetos)"},
      {guid + "[network]\nquality = 1\nsecure = maybe\nauth = 1\ncipher = 0\n", ", linha 5: secure inválido (yes ou no)"},
      {guid + "[network]\nquality = 1\nsecure = no\nauth = 1\n", ": [network] sem cipher"},
      {guid + "[network]\nquality = 1\nsecure = no\nauth = 4294967296\ncipher = 0\n", ", linha 6: auth inválido"},
      {guid + "guid = {00000000-0000-0000-0000-000000000002}\n", ", linha 3: chave repetida: guid"},
      {guid + "colour = blue\n", ", linha 3: chave desconhecida: colour"},
      {"[router]\n", ", linha 1: [router] antes de qualquer [interface]"},
      {guid + "[router]\n", ", linha 3: seção desconhecida: [router]"},
      {"just text\n", ", linha 1: falta o = de chave = valor"},
      // Two interfaces of one GUID: every call for the second would answer for the first.
      {guid + guid, ", linha 4: guid repetido"},
  };
  // The failed opens leave handle_ at 0, so the next case can reuse it without a close.
  for (const auto& [fixture, reason] : cases) {
    EXPECT_EQ(open(fixture), kErrorServiceNotActive) << fixture;
    EXPECT_EQ(handle_, 0u);
    EXPECT_EQ(wlanUnavailableReason(), cp1252("o arquivo de redes " + folder_.file("fixture.txt") + reason)) << fixture;
  }
  for (const std::string& unreadable : {folder_.file("missing.txt"), folder_.file("")}) {  // a folder is no fixture
    testing::setEnvironment("KORALI_WLAN", "file:" + unreadable);
    DWORD version = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(WlanOpenHandle(1, nullptr, &version, &handle_), kErrorServiceNotActive) << unreadable;
    // The message on standard error is compared as written here, while wlanUnavailableReason is
    // compared after conversion to code page 1252.
    const std::string reason = "o arquivo de redes " + unreadable + " não pôde ser lido (não é um arquivo legível)";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "korali: rede sem fio indisponível: " + reason + "\n");
    EXPECT_EQ(wlanUnavailableReason(), cp1252(reason));
  }
}

// The example of platform/wlan/README.md, exactly as written there (its indented block).
TEST_F(WlanFixture, TheReadmeExampleReadsAsItSays) {
  // KORALI_SOURCE_DIR must be set for this test, since a std::string cannot be made from the null
  // that getenv gives otherwise.
  const std::string readme =
      korali::testing::readFileAt(std::string(std::getenv("KORALI_SOURCE_DIR")) + "/platform/wlan/README.md");
  std::string example;
  std::istringstream lines(readme);
  for (std::string line; std::getline(lines, line);) {
    // Removes the four-space indent. Empty lines match neither branch, so they are left out
    // without ending the block, and text before the block is passed over while example is still
    // empty.
    if (line.starts_with("    ")) {
      example += line.substr(4) + "\n";
    } else if (!line.empty() && !example.empty()) {
      break;  // the block ends at the next paragraph
    }
  }
  ASSERT_NE(example.find("[interface]"), std::string::npos) << example;
  // Its first line makes the listing fail; without it the records are what the comments say.
  EXPECT_EQ(open(example), kErrorSuccess) << example;
  WLAN_INTERFACE_INFO_LIST* interfaces = nullptr;
  EXPECT_EQ(WlanEnumInterfaces(handle_, nullptr, &interfaces), kErrorGenFailure);
  // Closed before the second open, which overwrites handle_.
  WlanCloseHandle(handle_, nullptr);
  handle_ = 0;
  // Cuts everything before the first [interface] that begins a line after the first; the + 1 skips
  // the newline that was matched, so the text starts at the bracket.
  ASSERT_EQ(open(example.substr(example.find("\n[interface]") + 1)), kErrorSuccess);
  ASSERT_EQ(WlanEnumInterfaces(handle_, nullptr, &interfaces), kErrorSuccess);
  ASSERT_EQ(interfaces->dwNumberOfItems, 1u);
  EXPECT_EQ(interfaces->InterfaceInfo[0].strInterfaceDescription, "Intel Wi-Fi 6 AX201");
  // A copy, so the calls below do not depend on the list staying allocated.
  const GUID guid = interfaces->InterfaceInfo[0].InterfaceGuid;
  WLAN_AVAILABLE_NETWORK_LIST* networks = nullptr;
  // The network listing fails while the connection query below succeeds on the same interface: one
  // failure does not spread to the other call.
  EXPECT_EQ(WlanGetAvailableNetworkList(handle_, &guid, 0, nullptr, &networks), kErrorGenFailure);
  DWORD size = 0;
  void* data = nullptr;
  ASSERT_EQ(WlanQueryInterface(handle_, &guid, wlan_intf_opcode_current_connection, nullptr, &size, &data, nullptr),
            kErrorSuccess);
  // A reference into the block, so its fields are read before data is freed.
  const auto& connection = *static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(data);
  EXPECT_EQ(connection.strProfileName, "Casa");
  EXPECT_EQ(connection.wlanAssociationAttributes.wlanSignalQuality, 75u);
  WlanFreeMemory(data);
  WlanFreeMemory(interfaces);
}

// none asks for no service, and has no reason to give; an earlier open's reason is gone.
TEST(WlanBackends, NoneAndUnknownNamesFailTheOpen) {
#ifdef _WIN32
  const std::string known = "(wlanapi, file:ARQUIVO ou none)";  // the system's own service first
#else
  const std::string known = "(nm, file:ARQUIVO ou none)";
#endif
  // The order matters: "none" follows "wifi", so its empty reason shows that the previous one was
  // cleared. A bare "file", with no colon and path, counts as an unknown name.
  const std::pair<const char*, std::string> cases[] = {
      {"wifi", "KORALI_WLAN=wifi não é um serviço conhecido " + known},
      {"none", ""},
      {"file", "KORALI_WLAN=file não é um serviço conhecido " + known},
  };
  for (const auto& [name, reason] : cases) {
    testing::setEnvironment("KORALI_WLAN", name);
    DWORD version = 0;
    WlanHandle handle = 0;
    EXPECT_EQ(WlanOpenHandle(1, nullptr, &version, &handle), kErrorServiceNotActive) << name;
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(wlanUnavailableReason(), cp1252(reason)) << name;
  }
}

// Ties the test to the example file: adding or removing a network there changes the count of 4
// expected here.
TEST_F(WlanFixture, TheShippedExampleListsItsNetworks) {
  const std::string example = std::string(std::getenv("KORALI_SOURCE_DIR")) + "/examples/wifi-fixture.txt";
  testing::setEnvironment("KORALI_WLAN", "file:" + example);
  DWORD version = 0;
  ASSERT_EQ(WlanOpenHandle(1, nullptr, &version, &handle_), kErrorSuccess);
  WLAN_INTERFACE_INFO_LIST* interfaces = nullptr;
  ASSERT_EQ(WlanEnumInterfaces(handle_, nullptr, &interfaces), kErrorSuccess);
  ASSERT_EQ(interfaces->dwNumberOfItems, 1u);
  WLAN_AVAILABLE_NETWORK_LIST* networks = nullptr;
  // The GUID is passed as a pointer into the interface list, so that list must not be freed before
  // this call returns.
  ASSERT_EQ(WlanGetAvailableNetworkList(handle_, &interfaces->InterfaceInfo[0].InterfaceGuid, 0, nullptr, &networks),
            kErrorSuccess);
  EXPECT_EQ(networks->dwNumberOfItems, 4u);
  WlanFreeMemory(networks);
  WlanFreeMemory(interfaces);
}

}  // namespace
}  // namespace korali::platform
