// The texts of the Wi-Fi scan report that come from the service's values: algorithm names,
// the GUID and MAC address forms, the RSSI estimate and the forms of an SSID.
// Code page 1252. Any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wlan/Wlan.h"

namespace korali {

// Empty for a value without a name.
std::string authAlgorithmName(platform::DOT11_AUTH_ALGORITHM algorithm);
std::string cipherAlgorithmName(platform::DOT11_CIPHER_ALGORITHM algorithm);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
std::string guidText(const platform::GUID& guid);

// "Mac Address 00:1A:2B:3C:4D:5E".
std::string macAddressText(const std::uint8_t (&bssid)[6]);

// Signal quality 0 to 100 as dBm: quality / 2 - 100 (rounded down), -100 to -50.
int rssiFromQuality(platform::DWORD quality);

// An SSID as shown and as spoken. UTF-8 octets give their characters, each one code page
// 1252 lacks shown as "?" and not spoken; other octets are taken one per character. A hidden
// network's SSID (no octets, or zero octets only) is "(rede oculta)".
struct SsidText {
  std::string shown, spoken;
};
SsidText ssidText(const platform::DOT11_SSID& ssid);

}  // namespace korali
