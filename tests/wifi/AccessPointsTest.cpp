// NetworkManager's access points as available networks: the security mapping and the
// grouping of BSSIDs into networks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wlan/AccessPoints.h"

namespace korali::platform {
namespace {

// kPrivacy belongs in the access point's general flags. The other bits go into its WPA or RSN
// field, where the same value has the same meaning in both.
constexpr std::uint32_t kPrivacy = 0x1, kPairTkip = 0x4, kPairCcmp = 0x8, kGroupTkip = 0x40, kGroupCcmp = 0x80;
constexpr std::uint32_t kPsk = 0x100, kEap = 0x200, kSae = 0x400, kOwe = 0x800, kSuiteB = 0x2000;

struct SecurityCase {
  const char* name;
  std::uint32_t flags, wpa, rsn;
  // Says whether the saved profile asks for shared-key authentication. It changes the result for
  // WEP only, because an access point does not announce which of the two WEP methods it uses.
  bool sharedProfile;
  // Holds whether security is on, then the authentication and the cipher.
  Dot11Security expected;
};

// Several cases fix which of two answers wins. RSN goes before WPA when both are announced, SAE
// before PSK in a transition network, and a pairwise cipher before the group cipher. With a group
// cipher alone the result is "use group", and WPA without any cipher bits falls back to TKIP.
TEST(AccessPoints, SecurityMapping) {
  const SecurityCase cases[] = {
      {"open", 0, 0, 0, false, {0, DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_NONE}},
      {"WEP", kPrivacy, 0, 0, false, {1, DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_WEP}},
      {"WEP, shared-key profile", kPrivacy, 0, 0, true, {1, DOT11_AUTH_ALGO_80211_SHARED_KEY, DOT11_CIPHER_ALGO_WEP}},
      {"WPA-PSK", kPrivacy, kPairTkip | kGroupTkip | kPsk, 0, false, {1, DOT11_AUTH_ALGO_WPA_PSK, DOT11_CIPHER_ALGO_TKIP}},
      {"WPA-Enterprise", kPrivacy, kPairTkip | kGroupTkip | kEap, 0, false, {1, DOT11_AUTH_ALGO_WPA, DOT11_CIPHER_ALGO_TKIP}},
      {"WPA2-PSK", kPrivacy, 0, kPairCcmp | kGroupCcmp | kPsk, false, {1, DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP}},
      {"WPA2-PSK, TKIP", kPrivacy, 0, kPairTkip | kGroupTkip | kPsk, false, {1, DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_TKIP}},
      {"WPA2-Enterprise", kPrivacy, 0, kPairCcmp | kGroupCcmp | kEap, false, {1, DOT11_AUTH_ALGO_RSNA, DOT11_CIPHER_ALGO_CCMP}},
      {"WPA3-SAE", kPrivacy, 0, kPairCcmp | kGroupCcmp | kSae, false, {1, DOT11_AUTH_ALGO_WPA3_SAE, DOT11_CIPHER_ALGO_CCMP}},
      {"WPA2/WPA3 transition", kPrivacy, 0, kPairCcmp | kGroupCcmp | kPsk | kSae, false, {1, DOT11_AUTH_ALGO_WPA3_SAE, DOT11_CIPHER_ALGO_CCMP}},
      {"WPA3-Enterprise 192", kPrivacy, 0, kSuiteB | kEap, false, {1, DOT11_AUTH_ALGO_WPA3, DOT11_CIPHER_ALGO_CCMP}},
      {"OWE", kPrivacy, 0, kPairCcmp | kGroupCcmp | kOwe, false, {1, DOT11_AUTH_ALGO_OWE, DOT11_CIPHER_ALGO_CCMP}},
      {"WPA/WPA2 mixed: RSN wins", kPrivacy, kPairTkip | kPsk, kPairCcmp | kPsk, false, {1, DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP}},
      {"group cipher only", kPrivacy, 0, kGroupTkip | kPsk, false, {1, DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_RSN_USE_GROUP}},
      {"no cipher: WPA's default", kPrivacy, kPsk, 0, false, {1, DOT11_AUTH_ALGO_WPA_PSK, DOT11_CIPHER_ALGO_TKIP}},
      {"a shared-key profile does not touch WPA2", kPrivacy, 0, kPairCcmp | kPsk, true, {1, DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP}},
  };
  for (const SecurityCase& c : cases) {
    // The name and the signal of 50 are the same for every case, so only the flags and the profile
    // decide the result.
    AccessPoint accessPoint{"x", c.flags, c.wpa, c.rsn, 50};
    EXPECT_EQ(dot11Security(accessPoint, c.sharedProfile), c.expected) << c.name;
  }
}

// The length has to be given, because an SSID is not ended by a zero byte and one of 32 characters
// fills its field completely.
std::string ssidOf(const WLAN_AVAILABLE_NETWORK& network) {
  return std::string(reinterpret_cast<const char*>(network.dot11Ssid.ucSSID), network.dot11Ssid.uSSIDLength);
}

// Networks come out in the order in which their first access point appears. The strongest "Casa"
// signal, 90, stands between 40 and 60, so taking either the first or the last one would fail. The
// name alone does not make a group: the open "Casa" stays separate, and six access points become
// four networks.
TEST(AccessPoints, OneNetworkPerSsidAndSecurityWithTheStrongestSignal) {
  const std::uint32_t wpa2 = kPairCcmp | kGroupCcmp | kPsk;
  const std::vector<AccessPoint> accessPoints = {
      {"Casa", kPrivacy, 0, wpa2, 40},
      {"Rua", 0, 0, 0, 10},
      {"Casa", kPrivacy, 0, wpa2, 90},
      {"Casa", 0, 0, 0, 70},  // same name, no security: another network
      {"Casa", kPrivacy, 0, wpa2, 60},
      {std::string(40, 'L'), 0, 0, 0, 150},  // too long a name and too strong a signal from a bad answer
  };
  // The first field is matched with the network's SSID and the second is the profile name
  // reported. Two profiles fit "Casa", and the earlier one wins.
  const std::vector<SavedProfile> profiles = {{"Outra", "Outra", false}, {"Casa", "Casa de praia", false},
                                              {"Casa", "Casa antiga", false}};
  const auto networks = availableNetworks(accessPoints, profiles);
  ASSERT_EQ(networks.size(), 4u);
  EXPECT_EQ(ssidOf(networks[0]), "Casa");
  EXPECT_EQ(networks[0].wlanSignalQuality, 90u);
  EXPECT_EQ(networks[0].strProfileName, "Casa de praia");
  EXPECT_EQ(ssidOf(networks[1]), "Rua");
  // A network without a saved profile has an empty profile name.
  EXPECT_EQ(networks[1].strProfileName, "");
  EXPECT_EQ(networks[2].wlanSignalQuality, 70u);
  EXPECT_EQ(networks[2].bSecurityEnabled, 0u);
  // An SSID holds at most 32 bytes, so the 40-character name is cut to that length. In the same
  // way the signal of 150 is limited to 100.
  EXPECT_EQ(ssidOf(networks[3]), std::string(32, 'L'));
  EXPECT_EQ(networks[3].wlanSignalQuality, 100u);
}

}  // namespace
}  // namespace korali::platform
