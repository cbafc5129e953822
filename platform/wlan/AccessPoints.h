// NetworkManager's access points (one per BSSID) as the entries of an available-network list
// (one per network), and its security flags as DOT11 algorithms. No D-Bus here. Main thread.
//
// Security (Flags, WpaFlags, RsnFlags of org.freedesktop.NetworkManager.AccessPoint):
//   RsnFlags key management, strongest first:
//     SAE 0x400 -> WPA3_SAE (9), EAP Suite B 192 0x2000 -> WPA3 (8), 802.1X 0x200 -> RSNA (6),
//     PSK 0x100 -> RSNA_PSK (7), OWE 0x800 / OWE transition 0x1000 -> OWE (10)
//   else WpaFlags: 802.1X -> WPA (3), PSK -> WPA_PSK (4)
//   cipher of WPA / RSN: pairwise CCMP 0x8 -> CCMP (4), else pairwise TKIP 0x4 -> TKIP (2),
//     else a group cipher only -> WPA_USE_GROUP / RSN_USE_GROUP (0x100), else the default
//     pairwise suite of the protocol (RSN: CCMP, WPA: TKIP)
//   else Flags PRIVACY 0x1 (WEP): 80211_OPEN (1) with WEP (0x101), or 80211_SHARED_KEY (2) when
//     the saved profile says auth-alg "shared"
//   else open: 80211_OPEN (1) with NONE (0), security off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wlan/Wlan.h"

namespace korali::platform {

struct AccessPoint {
  std::string ssid;  // octets as received
  std::uint32_t flags = 0;
  std::uint32_t wpaFlags = 0;
  std::uint32_t rsnFlags = 0;
  std::uint32_t strength = 0;  // 0 to 100
};

struct SavedProfile {
  std::string ssid;  // octets
  std::string name;  // code page 1252
  bool sharedKey = false;
};

struct Dot11Security {
  DWORD securityEnabled = 0;
  DOT11_AUTH_ALGORITHM auth = DOT11_AUTH_ALGO_80211_OPEN;
  DOT11_CIPHER_ALGORITHM cipher = DOT11_CIPHER_ALGO_NONE;
  bool operator==(const Dot11Security&) const = default;
};

Dot11Security dot11Security(const AccessPoint& accessPoint, bool sharedKeyProfile);

// Access points with the same SSID and security become one network, in the order the first
// of them came, with the strongest signal; the first saved profile with that SSID names it.
std::vector<WLAN_AVAILABLE_NETWORK> availableNetworks(const std::vector<AccessPoint>& accessPoints,
                                                      const std::vector<SavedProfile>& profiles);

}  // namespace korali::platform
