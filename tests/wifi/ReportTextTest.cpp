// The report's value texts: algorithm names, GUID and MAC address forms, RSSI, SSID forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "app/ReportText.h"

namespace korali {
namespace {

using platform::DWORD;

TEST(ReportText, AuthenticationNames) {
  const std::pair<DWORD, const char*> cases[] = {
      {1, "80211_OPEN"}, {2, "80211_SHARED_KEY"}, {3, "WPA"},       {4, "WPA_PSK"},
      {5, "WPA_NONE"},   {6, "RSNA"},             {7, "RSNA_PSK"},  {0x80000000, "IHV_START"},
      {0xFFFFFFFF, "IHV_END"},
      // Values the SDK added later, by its names; 8 (WPA3) keeps the empty name
      {9, "WPA3_SAE"}, {10, "OWE"}, {11, "WPA3_ENT"},
      // No name for 0, 8, what follows the SDK's last value, and the neighbours of the IHV range
      {0, ""}, {8, ""}, {12, ""}, {0x7FFFFFFF, ""}, {0x80000001, ""}, {0xFFFFFFFE, ""},
  };
  for (const auto& [value, name] : cases) EXPECT_EQ(authAlgorithmName(value), name) << value;
}

TEST(ReportText, CipherNames) {
  const std::pair<DWORD, const char*> cases[] = {
      {0, "NONE"},  {1, "WEP40"},  {2, "TKIP"},  {4, "CCMP"},  {5, "WEP104"},
      {0x100, "WPA_USE_GROUP OR RSN_USE_GROUP"}, {0x101, "WEP"}, {0x80000000, "IHV_START"},
      {0xFFFFFFFF, "IHV_END"},
      {3, ""}, {6, ""}, {8, ""}, {0xFF, ""}, {0x102, ""}, {0x80000001, ""},
  };
  for (const auto& [value, name] : cases) EXPECT_EQ(cipherAlgorithmName(value), name) << value;
}

TEST(ReportText, RssiFromQuality) {
  const std::pair<DWORD, int> cases[] = {{0, -100}, {1, -100}, {2, -99}, {75, -63}, {99, -51}, {100, -50}};
  for (const auto& [quality, rssi] : cases) EXPECT_EQ(rssiFromQuality(quality), rssi) << quality;
}

TEST(ReportText, GuidInRegistryForm) {
  platform::GUID guid{0x0E3AC8A2, 0x54D9, 0x4E8B, {0x9C, 0x51, 0x9A, 0x3B, 0x7F, 0x2E, 0x1C, 0x40}};
  EXPECT_EQ(guidText(guid), "{0E3AC8A2-54D9-4E8B-9C51-9A3B7F2E1C40}");
  EXPECT_EQ(guidText(platform::GUID{}), "{00000000-0000-0000-0000-000000000000}");
  platform::GUID all{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  EXPECT_EQ(guidText(all).size(), 38u);
}

TEST(ReportText, MacAddressIsZeroPaddedUpperCase) {
  const std::uint8_t bssid[6] = {0x00, 0x1a, 0x2B, 0x0c, 0xff, 0x05};
  EXPECT_EQ(macAddressText(bssid), "Mac Address 00:1A:2B:0C:FF:05");
}

TEST(ReportText, SsidForms) {
  const struct {
    std::string octets, shown, spoken;
  } cases[] = {
      {"Casa", "Casa", "Casa"},
      {"Caf\xC3\xA9", "Caf\xE9", "Caf\xE9"},              // UTF-8 of code page 1252 characters
      {"\xE2\x82\xAC", "\x80", "\x80"},                    // the euro sign is in the code page
      {"Caf\xE9", "Caf\xE9", "Caf\xE9"},                    // not UTF-8: the octets
      {"\xCE\xA9", "?", " "},                               // UTF-8 outside the code page: marked
      {"Caf\xC3\xA9 \xF0\x9F\x93\xB6", "Caf\xE9 ?", "Caf\xE9  "},  // only the emoji is marked
      {"Quem?", "Quem?", "Quem?"},                          // a question mark of the name is said
      {std::string(32, 'x') + "tail", std::string(32, 'x'), std::string(32, 'x')},  // never more than 32 octets
      {"", "(rede oculta)", "(rede oculta)"},               // a hidden network
      {std::string(7, '\0'), "(rede oculta)", "(rede oculta)"},
      {std::string("\0a", 2), std::string("\0a", 2), std::string("\0a", 2)},
  };
  for (const auto& c : cases) {
    platform::DOT11_SSID ssid;
    ssid.uSSIDLength = static_cast<DWORD>(c.octets.size());
    std::memcpy(ssid.ucSSID, c.octets.data(), std::min<std::size_t>(c.octets.size(), 32));
    const SsidText text = ssidText(ssid);
    EXPECT_EQ(text.shown, c.shown) << c.octets;
    EXPECT_EQ(text.spoken, c.spoken) << c.octets;
  }
}

}  // namespace
}  // namespace korali
