/*
 * Turns raw WLAN values into the report's text. The algorithm names share one table lookup, the
 * GUID and MAC address are formatted into fixed buffers, and ssidText makes separate forms for the
 * screen and for speech.
 */
#include "app/ReportText.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/system/Text.h"

namespace korali {
namespace {

using platform::DWORD;

// A linear search that deduces the table's length; a value not listed gives an empty string, not
// an error.
template <std::size_t N>
std::string nameIn(const std::pair<DWORD, const char*> (&table)[N], DWORD value) {
  for (const auto& [key, name] : table)
    if (key == value) return name;
  return {};
}

}  // namespace

std::string authAlgorithmName(platform::DOT11_AUTH_ALGORITHM algorithm) {
  static const std::pair<DWORD, const char*> names[] = {
      {1, "80211_OPEN"}, {2, "80211_SHARED_KEY"}, {3, "WPA"},       {4, "WPA_PSK"},        {5, "WPA_NONE"},
      {6, "RSNA"},       {7, "RSNA_PSK"},
      // Values added to the SDK after the report was designed; 8 (WPA3) keeps its empty name.
      {9, "WPA3_SAE"},   {10, "OWE"},             {11, "WPA3_ENT"},
      {0x80000000, "IHV_START"}, {0xFFFFFFFF, "IHV_END"},
  };
  return nameIn(names, algorithm);
}

std::string cipherAlgorithmName(platform::DOT11_CIPHER_ALGORITHM algorithm) {
  static const std::pair<DWORD, const char*> names[] = {
      {0, "NONE"},   {1, "WEP40"},  {2, "TKIP"}, {4, "CCMP"}, {5, "WEP104"}, {0x100, "WPA_USE_GROUP OR RSN_USE_GROUP"},
      {0x101, "WEP"}, {0x80000000, "IHV_START"}, {0xFFFFFFFF, "IHV_END"},
  };
  return nameIn(names, algorithm);
}

std::string guidText(const platform::GUID& guid) {
  // 32 digits, 4 hyphens, 2 braces and the terminator make 39; a longer format would be cut by
  // snprintf.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

std::string macAddressText(const std::uint8_t (&bssid)[6]) {
  // 12 characters of label, 17 of address and the terminator.
  char text[30];
  std::snprintf(text, sizeof text, "Mac Address %.2X:%.2X:%.2X:%.2X:%.2X:%.2X", bssid[0], bssid[1], bssid[2], bssid[3],
                bssid[4], bssid[5]);
  return text;
}

// The division is done in whole numbers first: 75 gives 37 - 100 = -63.
int rssiFromQuality(platform::DWORD quality) { return static_cast<int>(quality / 2) - 100; }

SsidText ssidText(const platform::DOT11_SSID& ssid) {
  // The length is capped so that a larger value cannot read past the SSID array.
  const std::string octets(reinterpret_cast<const char*>(ssid.ucSSID),
                           std::min(ssid.uSSIDLength, platform::kDot11SsidMaxLength));
  // npos covers both an empty string and one of zero octets only.
  if (octets.find_first_not_of('\0') == std::string::npos) return {"(rede oculta)", "(rede oculta)"};
  // No result means the octets are not taken as UTF-8, and they are used unchanged for both forms.
  const auto shown = platform::utf8ToCp1252Marked(octets, '?');
  if (!shown) return {octets, octets};
  // A blank where the mark is: read aloud, "?" would be said as a symbol of the name.
  return {*shown, *platform::utf8ToCp1252Marked(octets, ' ')};
}

}  // namespace korali
