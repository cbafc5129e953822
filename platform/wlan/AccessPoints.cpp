/*
 * Turns a scan's access points into one list entry per network. availableNetworks takes the points
 * one by one, finds the saved profile of the same SSID, has networkOf translate flags and strength
 * into a new entry, then either appends it or merges its signal into an equal entry already in the
 * list. dot11Security does the translation of the flags and can be called by itself. Nothing is
 * kept between calls, and the results are copies of what the inputs hold.
 */
#include "platform/wlan/AccessPoints.h"

#include <algorithm>
#include <cstring>

#include "platform/wlan/WlanBackend.h"

namespace korali::platform {
namespace {

// NM80211ApFlags and NM80211ApSecurityFlags.
constexpr std::uint32_t kPrivacy = 0x1;
constexpr std::uint32_t kPairTkip = 0x4;
constexpr std::uint32_t kPairCcmp = 0x8;
constexpr std::uint32_t kGroupCiphers = 0x10 | 0x20 | 0x40 | 0x80;
constexpr std::uint32_t kKeyPsk = 0x100;
constexpr std::uint32_t kKey8021x = 0x200;
constexpr std::uint32_t kKeySae = 0x400;
constexpr std::uint32_t kKeyOwe = 0x800 | 0x1000;
constexpr std::uint32_t kKeySuiteB192 = 0x2000;

// A pairwise cipher wins over a group one, and CCMP over TKIP: flags 0xC (0x4 and 0x8) give CCMP.
// The RSN group value also answers for WPA.
DOT11_CIPHER_ALGORITHM cipherOf(std::uint32_t securityFlags, DOT11_CIPHER_ALGORITHM protocolDefault) {
  if (securityFlags & kPairCcmp) return DOT11_CIPHER_ALGO_CCMP;
  if (securityFlags & kPairTkip) return DOT11_CIPHER_ALGO_TKIP;
  if (securityFlags & kGroupCiphers) return DOT11_CIPHER_ALGO_RSN_USE_GROUP;
  return protocolDefault;
}

// Several bits may be set, so the order of the tests makes the choice: 0x500 (PSK and SAE) gives
// WPA3_SAE. 0 means no key management known here, and dot11Security then goes on to the WPA flags.
DOT11_AUTH_ALGORITHM rsnAuth(std::uint32_t rsn) {
  if (rsn & kKeySae) return DOT11_AUTH_ALGO_WPA3_SAE;
  if (rsn & kKeySuiteB192) return DOT11_AUTH_ALGO_WPA3;
  if (rsn & kKey8021x) return DOT11_AUTH_ALGO_RSNA;
  if (rsn & kKeyPsk) return DOT11_AUTH_ALGO_RSNA_PSK;
  if (rsn & kKeyOwe) return DOT11_AUTH_ALGO_OWE;
  return 0;
}

DOT11_AUTH_ALGORITHM wpaAuth(std::uint32_t wpa) {
  if (wpa & kKey8021x) return DOT11_AUTH_ALGO_WPA;
  if (wpa & kKeyPsk) return DOT11_AUTH_ALGO_WPA_PSK;
  return 0;
}

// Points into the caller's vector, so the result lasts only as long as that stays unchanged.
const SavedProfile* profileFor(const std::string& ssid, const std::vector<SavedProfile>& profiles) {
  auto found = std::find_if(profiles.begin(), profiles.end(),
                            [&](const SavedProfile& profile) { return profile.ssid == ssid; });
  return found == profiles.end() ? nullptr : &*found;
}

WLAN_AVAILABLE_NETWORK networkOf(const AccessPoint& accessPoint, const SavedProfile* profile) {
  const Dot11Security security = dot11Security(accessPoint, profile && profile->sharedKey);
  WLAN_AVAILABLE_NETWORK network;
  if (profile) network.strProfileName = profile->name;
  setSsid(network.dot11Ssid, accessPoint.ssid);
  network.wlanSignalQuality = std::min<std::uint32_t>(accessPoint.strength, 100);
  network.bSecurityEnabled = security.securityEnabled;
  network.dot11DefaultAuthAlgorithm = security.auth;
  network.dot11DefaultCipherAlgorithm = security.cipher;
  return network;
}

// Profile name and signal are left out: the name follows from the SSID, and signals differ between
// the points of one network.
bool sameNetwork(const WLAN_AVAILABLE_NETWORK& a, const WLAN_AVAILABLE_NETWORK& b) {
  return sameSsid(a.dot11Ssid, b.dot11Ssid) && a.bSecurityEnabled == b.bSecurityEnabled && a.dot11DefaultAuthAlgorithm == b.dot11DefaultAuthAlgorithm &&
         a.dot11DefaultCipherAlgorithm == b.dot11DefaultCipherAlgorithm;
}

}  // namespace

Dot11Security dot11Security(const AccessPoint& accessPoint, bool sharedKeyProfile) {
  if (DOT11_AUTH_ALGORITHM auth = rsnAuth(accessPoint.rsnFlags))
    return {1, auth, cipherOf(accessPoint.rsnFlags, DOT11_CIPHER_ALGO_CCMP)};
  if (DOT11_AUTH_ALGORITHM auth = wpaAuth(accessPoint.wpaFlags))
    return {1, auth, cipherOf(accessPoint.wpaFlags, DOT11_CIPHER_ALGO_TKIP)};
  if (accessPoint.flags & kPrivacy)
    return {1, sharedKeyProfile ? DOT11_AUTH_ALGO_80211_SHARED_KEY : DOT11_AUTH_ALGO_80211_OPEN,
            DOT11_CIPHER_ALGO_WEP};
  return {0, DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_NONE};
}

std::vector<WLAN_AVAILABLE_NETWORK> availableNetworks(const std::vector<AccessPoint>& accessPoints,
                                                      const std::vector<SavedProfile>& profiles) {
  std::vector<WLAN_AVAILABLE_NETWORK> networks;
  for (const AccessPoint& accessPoint : accessPoints) {
    WLAN_AVAILABLE_NETWORK network = networkOf(accessPoint, profileFor(accessPoint.ssid, profiles));
    auto same = std::find_if(networks.begin(), networks.end(),
                             [&](const WLAN_AVAILABLE_NETWORK& known) { return sameNetwork(known, network); });
    // Points of 40, 72 and 55 with equal SSID and security leave one entry of 72, at the place of
    // the first.
    if (same == networks.end())
      networks.push_back(std::move(network));
    else
      same->wlanSignalQuality = std::max(same->wlanSignalQuality, network.wlanSignalQuality);
  }
  return networks;
}

}  // namespace korali::platform
