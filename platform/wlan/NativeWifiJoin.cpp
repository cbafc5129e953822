// Joining, leaving and forgetting networks through the native Wi-Fi API. A new network gets a
// profile in the API's XML form, with the key in it, stored before connecting and deleted
// when the attempt fails; the XML is built in one fixed buffer, wiped after use. The service
// reports on its own thread: the callback queues, pump() delivers on the main thread.
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/system/Secret.h"
#include "platform/system/Text.h"
#include "platform/wlan/NativeWifi.h"

namespace korali::platform::nativewifi {
namespace {

constexpr std::uint64_t kScanIntervalMs = 10'000;

using WideName = std::array<char16_t, kWlanMaxNameLength>;

// One byte gives one UTF-16 unit. At most kWlanMaxNameLength - 1 units are copied into the zeroed
// array, so the name ends in a zero even when it is cut.
WideName wideName(std::string_view cp1252) {
  WideName name{};
  const std::size_t length = std::min<std::size_t>(cp1252.size(), kWlanMaxNameLength - 1);
  for (std::size_t i = 0; i < length; ++i) name[i] = cp1252ToUtf16(cp1252[i]);
  return name;
}

// Copies by length, not up to a zero, because an SSID may hold any octets, zeros included.
std::string ssidOctets(const DOT11_SSID& ssid) {
  return std::string(reinterpret_cast<const char*>(ssid.ucSSID), ssid.uSSIDLength);
}

// The profile's XML, in one buffer that is never reallocated and is wiped when it goes, since
// it holds the key. Characters that XML would read as markup are escaped.
class ProfileXml {
 public:
  // The whole array is wiped, not just the part in use.
  ~ProfileXml() { wipeBytes(text_.data(), sizeof(char16_t) * text_.size()); }
  // Goes in unescaped, so it is for the fixed parts of the XML; names and keys go through text().
  void markup(std::string_view ascii) {
    for (char c : ascii) put(static_cast<char16_t>(c));
  }
  // Code page 1252 text; false for a control character, which XML cannot hold.
  bool text(std::string_view cp1252) {
    for (char c : cp1252) {
      const char16_t unit = cp1252ToUtf16(c);
      // Stops at the first bad character with the text half written; buildProfile then reports
      // false and the XML is not used.
      if (unit < 0x20) return false;
      // Each character is looked at once, so the & of an escape is not escaped again: a<b becomes
      // a&lt;b.
      switch (unit) {
        case u'<': markup("&lt;"); break;
        case u'>': markup("&gt;"); break;
        case u'&': markup("&amp;"); break;
        case u'"': markup("&quot;"); break;
        case u'\'': markup("&apos;"); break;
        default: put(unit);
      }
    }
    return true;
  }
  // Two digits for each octet, high half first: 0x4B becomes 4B. profileSsid reads the same form
  // back.
  void hex(std::string_view octets) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (unsigned char octet : octets) {
      put(static_cast<char16_t>(kDigits[octet >> 4]));
      put(static_cast<char16_t>(kDigits[octet & 15]));
    }
  }
  // Overflow is remembered, not reported by each call, so this has to be asked before c_str() is
  // used.
  bool complete() const { return !overflow_; }
  const char16_t* c_str() const { return text_.data(); }

 private:
  void put(char16_t unit) {
    // The last unit of the zeroed array is left alone: at most 4095 of the 4096 are filled, which
    // keeps c_str() terminated.
    if (size_ + 1 < text_.size()) text_[size_++] = unit;
    else overflow_ = true;
  }
  std::array<char16_t, 4096> text_{};
  std::size_t size_ = 0;
  bool overflow_ = false;
};

// The profile's authentication and encryption for a network's security; nothing for one the
// program does not join (enterprise).
struct AuthEncryption {
  const char* authentication;
  const char* encryption;
  // Whether connect() asks for a key and the profile carries one; OWE encrypts but has none.
  bool keyed;
};

std::optional<AuthEncryption> authEncryption(const NetworkRecord& network) {
  // Has to come first: an open network and a WEP one can both report 80211_OPEN, and only this
  // flag tells them apart.
  if (!network.bSecurityEnabled) return AuthEncryption{"open", "none", false};
  const DOT11_CIPHER_ALGORITHM cipher = network.dot11DefaultCipherAlgorithm;
  // Only a default cipher of TKIP gives TKIP; CCMP and the group-only value both become AES.
  const char* aes = cipher == DOT11_CIPHER_ALGO_TKIP ? "TKIP" : "AES";
  switch (network.dot11DefaultAuthAlgorithm) {
    case DOT11_AUTH_ALGO_80211_OPEN: return AuthEncryption{"open", "WEP", true};
    case DOT11_AUTH_ALGO_80211_SHARED_KEY: return AuthEncryption{"shared", "WEP", true};
    case DOT11_AUTH_ALGO_WPA_PSK: return AuthEncryption{"WPAPSK", aes, true};
    case DOT11_AUTH_ALGO_RSNA_PSK: return AuthEncryption{"WPA2PSK", aes, true};
    case DOT11_AUTH_ALGO_WPA3_SAE: return AuthEncryption{"WPA3SAE", "AES", true};
    case DOT11_AUTH_ALGO_OWE: return AuthEncryption{"OWE", "AES", false};
    default: return std::nullopt;
  }
}

bool isHex(std::string_view text) {
  // True for an empty text as well, so keyType tests the length first. The cast is needed because
  // isxdigit is undefined for negative values, which a char above 127 may have.
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// A WEP key is given as it is; a WPA one of 64 hex digits is the key itself, else a passphrase.
const char* keyType(const AuthEncryption& security, std::string_view key) {
  if (std::string_view(security.encryption) == "WEP") return "networkKey";
  // A WPA passphrase has at most 63 characters, so 64 hex digits cannot be one; 63 hex digits
  // still count as a passphrase.
  return key.size() == 64 && isHex(key) ? "networkKey" : "passPhrase";
}

// Writes the document through to its end even after a part did not fit and gives one verdict at
// the end; on false the XML must not be handed to the service. A null key leaves the sharedKey
// element out.
bool buildProfile(ProfileXml& xml, std::string_view name, std::string_view ssid, const AuthEncryption& security,
                  const Secret* key) {
  xml.markup("<?xml version=\"1.0\"?>\n<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">"
             "<name>");
  bool fits = xml.text(name);
  xml.markup("</name><SSIDConfig><SSID><hex>");
  // The SSID goes in as hex because its octets need not be text; the name beside it is only a
  // label.
  xml.hex(ssid);
  // Manual mode keeps the service from joining the network by itself later on.
  xml.markup("</hex></SSID></SSIDConfig><connectionType>ESS</connectionType><connectionMode>manual</connectionMode>"
             "<MSM><security><authEncryption><authentication>");
  xml.markup(security.authentication);
  xml.markup("</authentication><encryption>");
  xml.markup(security.encryption);
  xml.markup("</encryption><useOneX>false</useOneX></authEncryption>");
  if (key) {
    xml.markup("<sharedKey><keyType>");
    xml.markup(keyType(security, key->view()));
    xml.markup("</keyType><protected>false</protected><keyMaterial>");
    // text() stands first so that the key is written whatever fits was, while an earlier false is
    // kept.
    fits = xml.text(key->view()) && fits;
    xml.markup("</keyMaterial></sharedKey>");
  }
  xml.markup("</security></MSM></WLANProfile>");
  return fits && xml.complete();
}

// The SSID of a stored profile: its <hex> element (the service writes one in every profile).
std::optional<std::string> profileSsid(std::u16string_view xml) {
  const auto open = xml.find(u"<hex>");
  if (open == std::u16string_view::npos) return std::nullopt;
  const auto close = xml.find(u"</hex>", open);
  if (close == std::u16string_view::npos) return std::nullopt;
  // 5 is the length of the opening tag, so the view covers just the digits between the tags.
  const std::u16string_view digits = xml.substr(open + 5, close - open - 5);
  // Half an octet or more octets than an SSID can have means no usable SSID. An empty element
  // passes and gives an empty SSID, which is not the same as nothing.
  if (digits.size() % 2 || digits.size() > 2 * kDot11SsidMaxLength) return std::nullopt;
  std::string octets;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    int value = 0;
    for (char16_t unit : digits.substr(i, 2)) {
      const int digit = unit >= u'0' && unit <= u'9'   ? unit - u'0'
                        : unit >= u'A' && unit <= u'F' ? unit - u'A' + 10
                        : unit >= u'a' && unit <= u'f' ? unit - u'a' + 10
                                                       : -1;
      // Blanks and line breaks between the digits count as bad digits too.
      if (digit < 0) return std::nullopt;
      // For 4B the value goes from 0 to 4 to 4 * 16 + 11 = 75.
      value = value * 16 + digit;
    }
    octets.push_back(static_cast<char>(value));
  }
  return octets;
}

// Reasons that may come from a bad key but do not prove it; failureOf weighs them against how far
// the attempt got. Both ends of the security module's range belong to it.
bool isSecurityReason(DWORD reason) {
  return reason == kReasonKeyMismatch || reason == kReasonMsmSecurityFailure ||
         reason == kReasonMsmSecurityTimeout || (reason >= kReasonMsmsecFirst && reason <= kReasonMsmsecLast);
}

// Why an attempt failed, as the user is told it (UTF-8).
std::string reasonText(DWORD reason) {
  // settle() asks only for outcomes of failed, so reasons that become outOfRange or a certain
  // wrongKey need no text. The two security reasons are here for attempts where they do not count
  // as a wrong key.
  static const std::map<DWORD, const char*> texts = {
      {0x10001, "o serviço de rede sem fio não informou o motivo"},
      {0x28004, "a rede foi bloqueada neste computador"},
      {0x28003, "a rede foi bloqueada pela política do sistema"},
      {0x2800C, "o perfil da rede mudou ou foi apagado"},
      {0x38001, "o ponto de acesso não aceitou a conexão"},
      {0x38002, "o ponto de acesso demorou demais para responder"},
      {kReasonMsmSecurityFailure, "a autenticação sem fio falhou"},
      {kReasonMsmSecurityTimeout, "a autenticação sem fio demorou demais"},
  };
  auto found = texts.find(reason);
  if (found != texts.end()) return found->second;
  // The number is written in decimal: 0x40005 reads as 262149.
  return "erro " + std::to_string(reason) + " do serviço de rede sem fio";
}

// Runs one join attempt at a time. connect() stores a profile if one is needed, starts the service
// and remembers the attempt; the service's thread then only fills queue_. pump() takes the queue
// on the main thread, has handle() match each entry to the attempt, and hands out the outcomes
// that settle() collected. Apart from queue_, the state belongs to the main thread and has no
// lock. The client handle is borrowed, not closed here.
class NativeJoining final : public WlanJoinBackend {
 public:
  NativeJoining(const Calls& calls, ClientHandle handle) : calls_(calls), handle_(handle) {}

  ~NativeJoining() override {
    // The service holds a bare pointer to this object, so the registration has to end before the
    // mutex and queue are destroyed.
    if (registered_) calls_.registerNotification(handle_, kWlanNotificationSourceNone, nullptr, nullptr);
  }

  // Success means that an outcome will come through pump(), not that the network is joined. An
  // error means the attempt did not start and no outcome follows.
  DWORD connect(const GUID& interfaceGuid, const WLAN_CONNECTION_PARAMETERS& parameters) override {
    // Comes before anything is started, so that the service's first reports are not missed.
    if (DWORD error = listen()) return error;
    const DOT11_SSID& ssid = *parameters.pDot11Ssid;
    Attempt attempt{interfaceGuid, ssid, parameters.wlanConnectionMode, parameters.strProfile, {}};
    if (parameters.wlanConnectionMode == wlan_connection_mode_profile) {
      // A saved network needs no key request and no visible entry in the list, only a stored
      // profile with a readable SSID.
      if (!storedSsid(interfaceGuid, wideName(parameters.strProfile).data())) return kErrorNotFound;
    } else {
      std::optional<NetworkRecord> network;
      if (DWORD error = findNetwork(interfaceGuid, ssid, network)) return error;
      if (!network) return kErrorNotFound;
      const std::optional<AuthEncryption> security = authEncryption(*network);
      if (!security) return kErrorNotSupported;
      // The new profile is named after the network, reading the SSID's octets as UTF-8; whatever
      // name the caller passed is replaced.
      attempt.profileName = utf8ToCp1252(ssidOctets(ssid));
      Secret key;
      // Tells the key callback that the previous key for this SSID was refused, so that it can say
      // so when asking again.
      const bool again = lastWrongKey_ && sameSsid(*lastWrongKey_, ssid);
      if (security->keyed && !(keyRequest_ && keyRequest_(ssid, again, key, keyContext_))) {
        // No callback, or one that returns false, is an outcome and not an error: the next pump()
        // delivers noKey. Nothing has been stored or started by then.
        settle(attempt, kWlanReasonCodeSuccess, WlanJoinResult::noKey);
        return kErrorSuccess;
      }
      attempt.keyGiven = security->keyed;
      if (DWORD error = storeProfile(interfaceGuid, attempt, *security, security->keyed ? &key : nullptr))
        return error;
    }
    const WideName name = wideName(attempt.profileName);
    // The service is asked to use a profile in both cases, since a new network has one by now.
    // attempt.mode keeps the caller's mode for the outcome.
    if (DWORD error = calls_.connect(handle_, &interfaceGuid, wlan_connection_mode_profile, name.data(), &ssid)) {
      // No notification will end this attempt, so the profile made for it is removed here.
      if (attempt.createdProfile) calls_.deleteProfile(handle_, &interfaceGuid, name.data());
      return error;
    }
    // Set only once the service has accepted. A notification that came earlier is not lost: it
    // waits in queue_ until pump() compares it with attempt_ on this thread.
    attempt_ = attempt;
    return kErrorSuccess;
  }

  DWORD disconnect(const GUID& interfaceGuid) override {
    const bool attempting = attempt_ && attempt_->interfaceGuid == interfaceGuid;
    // An attempt not yet connected can be broken off too; with neither attempt nor connection
    // there is nothing to leave.
    if (!attempting && !connected(interfaceGuid)) return kErrorInvalidState;
    const DWORD error = calls_.disconnect(handle_, &interfaceGuid);
    // Done even when the call failed. With attempt_ gone, handle() ignores the late reports of the
    // broken attempt, so no outcome is delivered for it.
    if (attempting) endAttempt();
    return error;
  }

  DWORD deleteProfile(const GUID& interfaceGuid, const std::string& profileName) override {
    Block<ProfileList> list(calls_);
    if (DWORD error = calls_.getProfileList(handle_, &interfaceGuid, list.out())) return error;
    if (!list) return kErrorGenFailure;
    std::map<std::string, std::optional<std::string>> ssids;  // name -> its SSID
    for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
      const ProfileRecord& record = list->ProfileInfo[i];
      // The SSIDs are all read before the first deletion, because the named profile's SSID decides
      // which others go.
      ssids[nameFromWide(record.strProfileName)] = storedSsid(interfaceGuid, record.strProfileName);
    }
    auto named = ssids.find(profileName);
    if (named == ssids.end()) return kErrorNotFound;
    const std::optional<std::string> network = named->second;
    // Every profile of the network goes, not only the one named.
    DWORD result = kErrorSuccess;
    for (const auto& [name, ssid] : ssids) {
      // With Casa and Casa 2 both stored for one SSID, deleting either removes both. The test of
      // network matters: two unreadable SSIDs compare equal, and without it unrelated profiles
      // would be deleted along with the named one.
      if (name != profileName && (!network || ssid != network)) continue;
      const WideName wide = wideName(name);
      // A failure does not stop the loop; the last error is what the caller gets.
      if (DWORD error = calls_.deleteProfile(handle_, &interfaceGuid, wide.data())) result = error;
    }
    return result;
  }

  DWORD scan(const GUID& interfaceGuid) override {
    // Each scan disturbs the link, and the service limits them: one per 10 s, the rest taken
    // as done.
    const std::uint64_t now = calls_.tickCountMs();
    // After a scan at 50000 ms, a call at 59999 is answered without one and a call at 60000 scans
    // again.
    if (lastScanMs_ && now - *lastScanMs_ < kScanIntervalMs) return kErrorSuccess;
    const DWORD error = calls_.scan(handle_, &interfaceGuid);
    // A refused scan does not start the interval, so the next call may try at once.
    if (error == kErrorSuccess) lastScanMs_ = now;
    return error;
  }

  DWORD bssList(const GUID& interfaceGuid, const DOT11_SSID* ssid, std::vector<WLAN_BSS_ENTRY>& entries) override {
    Block<BssList> list(calls_);
    if (DWORD error = calls_.getNetworkBssList(handle_, &interfaceGuid, list.out())) return error;
    if (!list) return kErrorGenFailure;
    for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
      const BssRecord& record = list->wlanBssEntries[i];
      // Records with an impossible SSID length are dropped before the SSID is compared or copied.
      // A null ssid takes the records of every network.
      if (record.dot11Ssid.uSSIDLength > kDot11SsidMaxLength || (ssid && !sameSsid(record.dot11Ssid, *ssid))) continue;
      WLAN_BSS_ENTRY entry;
      entry.dot11Ssid = record.dot11Ssid;
      std::memcpy(entry.dot11Bssid, record.dot11Bssid, 6);
      entry.uLinkQuality = record.uLinkQuality;
      entries.push_back(entry);
    }
    return kErrorSuccess;
  }

  // Grades what this user may do: read only, with the reason given; execute, to control the
  // network; or write, to store profiles for all users as well. Being refused is still a success;
  // only the first query's failure is an error.
  DWORD securitySettings(DWORD& grantedAccess, std::string& reason) override {
    DWORD control = 0, store = 0;
    if (DWORD error = calls_.getSecuritySettings(handle_, kSecureInterfaceProperties, &control)) return error;
    grantedAccess = kWlanReadAccess;
    // The whole mask has to be granted; having some of its bits is not enough.
    if ((control & kWlanExecuteAccess) != kWlanExecuteAccess) {
      reason = utf8ToCp1252("o sistema não deixa este usuário controlar a rede");
      return kErrorSuccess;
    }
    // If this query fails, the user merely counts as not allowed to store for everyone.
    const bool allUsers = calls_.getSecuritySettings(handle_, kSecureAddNewAllUserProfiles, &store) == kErrorSuccess &&
                          (store & kWlanWriteAccess) == kWlanWriteAccess;
    grantedAccess = allUsers ? kWlanWriteAccess : kWlanExecuteAccess;
    return kErrorSuccess;
  }

  DWORD setKeyRequest(WlanKeyRequest request, void* context) override {
    // The context is kept as a bare pointer and handed back with each request. With a null
    // request, new networks that need a key end as noKey.
    keyRequest_ = request;
    keyContext_ = context;
    return kErrorSuccess;
  }

  DWORD pump(DWORD waitMs, std::vector<Notification>& notifications) override {
    std::deque<Received> received;
    {
      std::unique_lock lock(mutex_);
      // Outcomes already settled are delivered without waiting. The wait releases the mutex so
      // that the callback can add to the queue, and the condition guards against waking for
      // nothing.
      if (queue_.empty() && settled_.empty() && waitMs > 0)
        arrived_.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return !queue_.empty(); });
      // Taking the queue out in one swap lets handle() call the service without holding the mutex
      // that the service's thread needs.
      received.swap(queue_);
    }
    // Runs before settled_ is emptied, so an outcome reached here is delivered by this same
    // pump().
    for (Received& r : received) handle(r);
    for (Notification& n : settled_) notifications.push_back(std::move(n));
    settled_.clear();
    return kErrorSuccess;
  }

 private:
  // What has to be known when the service reports back; settle() builds the outcome from it.
  struct Attempt {
    GUID interfaceGuid;
    DOT11_SSID ssid;
    WLAN_CONNECTION_MODE mode = wlan_connection_mode_profile;
    std::string profileName;  // code page 1252
    bool createdProfile = false;  // made for this attempt: deleted when it fails
    bool keyGiven = false;
    bool authenticating = false;  // the key exchange began
  };

  // A notification as the service's thread copied it.
  struct Received {
    DWORD source = 0;
    DWORD code = 0;
    GUID interfaceGuid;
    DOT11_SSID ssid;
    DWORD reason = 0;
  };

  DWORD listen() {
    if (registered_) return kErrorSuccess;
    const DWORD error =
        calls_.registerNotification(handle_, kWlanNotificationSourceAcm | kWlanNotificationSourceMsm, onNotification, this);
    // Stays false after a failure, so the next connect() tries to register again.
    registered_ = error == kErrorSuccess;
    return error;
  }

  // Runs on the service's thread, so it touches only mutex_, queue_ and arrived_. The record is
  // the service's, hence the copy of the few fields that handle() needs.
  static void onNotification(const NotificationRecord* data, void* context) {
    auto* self = static_cast<NativeJoining*>(context);
    Received r{data->NotificationSource, data->NotificationCode, data->InterfaceGuid, {}, 0};
    // The media-specific module's record begins as the connection record does (mode, profile
    // name, SSID); only the connection record has the reason after them.
    const bool acm = data->NotificationSource == kWlanNotificationSourceAcm;
    // With names of 256 units this asks for 568 bytes of a connection record, everything before
    // the XML, and for 552 of the other kind, up to the end of the SSID.
    const std::size_t needed = acm ? offsetof(ConnectionNotificationRecord, strProfileXml)
                                   : offsetof(ConnectionNotificationRecord, dot11BssType);
    if (data->pData && data->dwDataSize >= needed) {
      const auto* connection = static_cast<const ConnectionNotificationRecord*>(data->pData);
      r.ssid = connection->dot11Ssid;
      if (acm) r.reason = connection->wlanReasonCode;
    }
    {
      std::lock_guard lock(self->mutex_);
      self->queue_.push_back(r);
    }
    // Called after the lock is released, so that the woken pump() does not have to wait for it.
    self->arrived_.notify_one();
  }

  void handle(const Received& r) {
    // The service also reports on other networks, and on attempts already ended by disconnect();
    // those change nothing here.
    if (!attempt_ || !(r.interfaceGuid == attempt_->interfaceGuid) || !sameSsid(r.ssid, attempt_->ssid)) return;
    // The two sources number their codes separately, so this one is dealt with before any code is
    // compared with the connection codes below.
    if (r.source == kWlanNotificationSourceMsm) {
      if (r.code == kMsmAuthenticating) attempt_->authenticating = true;
      return;
    }
    // Completion alone is not success: with another reason it falls to the failure branch below.
    if (r.code == wlan_notification_acm_connection_complete && r.reason == kWlanReasonCodeSuccess) {
      // Copied because settle() needs the attempt after it is cleared. A profile made for it stays
      // stored, now that it has proved to work.
      Attempt done = *attempt_;
      attempt_.reset();
      lastWrongKey_.reset();
      settle(done, kWlanReasonCodeSuccess, WlanJoinResult::connected);
    } else if (r.code == wlan_notification_acm_connection_complete ||
               r.code == wlan_notification_acm_connection_attempt_fail) {
      Attempt failed = *attempt_;
      // The result is worked out first, as it depends on whether authentication had begun;
      // endAttempt() then clears attempt_.
      const WlanJoinResult result = failureOf(failed, r.reason);
      endAttempt();
      if (result == WlanJoinResult::wrongKey) lastWrongKey_ = failed.ssid;
      settle(failed, r.reason, result);
    }
  }

  // Separates a refused key from other failures. Certain reasons decide alone; a general security
  // reason counts as a wrong key only if the key exchange had begun with a key in use. So 0x38006
  // after authenticating with a given key is wrongKey, and without that step it is failed.
  static WlanJoinResult failureOf(const Attempt& attempt, DWORD reason) {
    if (reason == kReasonNotVisible || reason == kReasonNetworkNotAvailable) return WlanJoinResult::outOfRange;
    if (reason == kReasonKeyMismatch || reason == kReasonPskMismatchSuspected) return WlanJoinResult::wrongKey;
    // A saved profile's key counts as given: the service used it.
    const bool keyUsed = attempt.keyGiven || attempt.mode == wlan_connection_mode_profile;
    if (isSecurityReason(reason) && attempt.authenticating && keyUsed) return WlanJoinResult::wrongKey;
    return WlanJoinResult::failed;
  }

  // Queues the attempt's outcome for the next pump.
  void settle(const Attempt& attempt, DWORD reason, WlanJoinResult result) {
    // Every result but connected travels under the failure code; the result field tells them
    // apart.
    Notification outcome{result == WlanJoinResult::connected ? wlan_notification_acm_connection_complete
                                                             : wlan_notification_acm_connection_attempt_fail,
                         attempt.interfaceGuid, {}};
    outcome.data.wlanConnectionMode = attempt.mode;
    outcome.data.strProfileName = attempt.profileName;
    outcome.data.dot11Ssid = attempt.ssid;
    outcome.data.wlanReasonCode = reason;
    outcome.data.result = result;
    if (result == WlanJoinResult::failed) outcome.data.reasonText = utf8ToCp1252(reasonText(reason));
    settled_.push_back(std::move(outcome));
  }

  // Ends the attempt under way without an outcome; the profile it made goes.
  void endAttempt() {
    // attempt_ must be set when this is called, which both callers check first.
    if (attempt_->createdProfile) {
      const WideName name = wideName(attempt_->profileName);
      calls_.deleteProfile(handle_, &attempt_->interfaceGuid, name.data());
    }
    attempt_.reset();
  }

  DWORD findNetwork(const GUID& interfaceGuid, const DOT11_SSID& ssid, std::optional<NetworkRecord>& found) {
    Block<NetworkList> list(calls_);
    if (DWORD error = calls_.getAvailableNetworkList(handle_, &interfaceGuid, 0, list.out())) return error;
    if (!list) return kErrorGenFailure;
    // Copies the entry, since the list goes back to the service on return. If several entries have
    // this SSID the last one counts; with none, found stays empty and the call still succeeds.
    for (DWORD i = 0; i < list->dwNumberOfItems; ++i)
      if (sameSsid(list->Network[i].dot11Ssid, ssid)) found = list->Network[i];
    return kErrorSuccess;
  }

  DWORD storeProfile(const GUID& interfaceGuid, Attempt& attempt, const AuthEncryption& security, const Secret* key) {
    ProfileXml xml;
    if (!buildProfile(xml, attempt.profileName, ssidOctets(attempt.ssid), security, key)) return kErrorInvalidParameter;
    const WideName name = wideName(attempt.profileName);
    // Asked before the profile is set, because afterwards one of that name would exist in any
    // case.
    const bool existed = storedSsid(interfaceGuid, name.data()).has_value();
    DWORD access = 0;
    std::string reason;
    // The return value is not needed: on an error access stays 0, which leads to a profile for
    // this user alone.
    securitySettings(access, reason);
    // Stored for every user of the machine when this one may; else for this user alone.
    const DWORD flags = access == kWlanWriteAccess ? 0 : kProfileUser;
    DWORD reasonCode = 0;
    if (DWORD error = calls_.setProfile(handle_, &interfaceGuid, flags, xml.c_str(), &reasonCode)) return error;
    // A name that was already stored is not deleted when the attempt fails.
    attempt.createdProfile = !existed;
    return kErrorSuccess;
  }

  // The SSID of the stored profile of that name; nothing when there is none.
  std::optional<std::string> storedSsid(const GUID& interfaceGuid, const char16_t* name) {
    Block<char16_t> xml(calls_);
    // A profile that exists but has no readable SSID gives nothing too, just like a missing one.
    if (calls_.getProfile(handle_, &interfaceGuid, name, xml.out()) != kErrorSuccess || !xml) return std::nullopt;
    return profileSsid(xml.get());
  }

  bool connected(const GUID& interfaceGuid) {
    Block<ConnectionRecord> data(calls_);
    DWORD size = 0;
    // States other than disconnected count, so a link still being set up can be dropped as well. A
    // failed query counts as not connected.
    return calls_.queryCurrentConnection(handle_, &interfaceGuid, &size, data.out()) == kErrorSuccess && data &&
           size >= sizeof(ConnectionRecord) && data->isState != 4;  // wlan_interface_state_disconnected
  }

  const Calls& calls_;
  ClientHandle handle_;
  bool registered_ = false;
  // Empty when no attempt is under way; its presence is what makes handle() listen to reports.
  std::optional<Attempt> attempt_;
  std::optional<DOT11_SSID> lastWrongKey_;  // its next key request says the last key was refused
  std::optional<std::uint64_t> lastScanMs_;
  WlanKeyRequest keyRequest_ = nullptr;
  void* keyContext_ = nullptr;
  // Outcomes waiting for pump(), filled and emptied on the main thread, hence outside the mutex.
  std::vector<Notification> settled_;
  std::mutex mutex_;  // guards queue_, which the service's thread fills
  std::condition_variable arrived_;
  std::deque<Received> queue_;
};

}  // namespace

std::unique_ptr<WlanJoinBackend> nativeJoining(const Calls& calls, ClientHandle handle) {
  return std::make_unique<NativeJoining>(calls, handle);
}

}  // namespace korali::platform::nativewifi
