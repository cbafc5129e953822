// Joining through the native Wi-Fi API's calls, with recorded answers: the profile each
// security gets (read back as XML), the outcomes its notifications give, forgetting a network
// whole, and how often it scans.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/Text.h"
#include "platform/wlan/NativeWifi.h"

namespace korali::platform::nativewifi {
namespace {

// The one interface in these tests: the recorded connect call checks that it arrives unchanged,
// notify stamps it on what it sends, and each outcome has to carry it back.
constexpr GUID kGuid{0x3F2504E0, 0x4F89, 0x11D3, {0x9A, 0x0C, 0x03, 0x05, 0xE8, 0x2C, 0x33, 0x01}};

// Goes by way of code page 1252, so names and keys used in these tests have to stay within that
// page to come back as they went in.
std::string toUtf8(std::u16string_view wide) { return cp1252ToUtf8(utf16ToCp1252(wide)); }

// One code page byte gives one UTF-16 unit, so "é", two bytes in UTF-8, ends as a single unit.
std::u16string toWide(std::string_view utf8) {
  std::u16string wide;
  for (char c : utf8ToCp1252(utf8)) wide.push_back(cp1252ToUtf16(c));
  return wide;
}

// An SSID is a run of octets rather than text, so UTF-8 names go in without conversion.
DOT11_SSID ssid(std::string_view octets) {
  DOT11_SSID out;
  setSsid(out, octets);
  return out;
}

std::string hexOf(std::string_view octets) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // The loop variable is unsigned because a byte such as 0xC3 held in a signed char would be
  // negative and index outside the digit table. "Casa" gives "43617361".
  for (unsigned char c : octets) hex += {kDigits[c >> 4], kDigits[c & 15]};
  return hex;
}

// An XML element read back: its children, and its text with the entities undone. The reader
// refuses what is not well-formed, so a name or key that broke the markup fails the read.
struct Element {
  std::string name;
  // Text directly inside this element, including blanks between its children; a child's own text
  // stays with the child.
  std::string text;
  std::vector<Element> children;

  // Walks down one name per step: "MSM/security" first takes the child MSM, then security inside
  // it. A step that finds nothing ends the walk with null, and an empty path gives this element
  // itself. The pointer leads into this tree, so the root must stay alive while it is used.
  const Element* child(std::string_view path) const {
    const Element* at = this;
    while (!path.empty() && at) {
      const auto slash = path.find('/');
      const std::string_view step = path.substr(0, slash);
      // The search runs through all the children, so where a name repeats the last one is
      // followed.
      const Element* next = nullptr;
      for (const Element& c : at->children)
        if (c.name == step) next = &c;
      at = next;
      path = slash == std::string_view::npos ? "" : path.substr(slash + 1);
    }
    return at;
  }
  // The marker tells an absent element from one that is present but empty, which gives "". A
  // comparison with the expected text then fails with a readable message instead of dereferencing
  // null.
  std::string textAt(std::string_view path) const {
    const Element* e = child(path);
    return e ? e->text : "<missing>";
  }
};

// A strict recursive-descent reader for the subset of XML that profiles use. Each step that
// succeeds leaves pos_ just after what it read; after a failure the position means nothing and the
// whole read is given up. Self-closing tags, comments and CDATA sections are refused as well.
class XmlReader {
 public:
  // Keeps a view and copies nothing, so the XML must outlive the reader; the elements it returns
  // own their strings and do not depend on it.
  explicit XmlReader(std::string_view xml) : xml_(xml) {}

  // Accepts one root element with blanks around it. The declaration is skipped without being
  // checked.
  std::optional<Element> document() {
    if (xml_.substr(0, 5) == "<?xml") pos_ = xml_.find("?>") + 2;
    skipBlanks();
    Element root;
    if (!element(root)) return std::nullopt;
    skipBlanks();
    // Anything left after the root, such as a second element that an unescaped name opened, makes
    // the document invalid.
    return pos_ == xml_.size() ? std::optional(root) : std::nullopt;
  }

 private:
  // Reads from the opening "<" through the matching closing tag, calling itself for each child.
  // Attributes are checked for form and then dropped, since no test looks at them.
  bool element(Element& out) {
    if (!take('<')) return false;
    out.name = nameToken();
    while (pos_ < xml_.size() && xml_[pos_] != '>') {  // attributes, each name="value"
      skipBlanks();
      if (xml_[pos_] == '>') break;
      nameToken();
      if (!take('=') || !take('"')) return false;
      const auto end = xml_.find('"', pos_);
      if (end == std::string_view::npos || xml_.substr(pos_, end - pos_).find('<') != std::string_view::npos)
        return false;
      pos_ = end + 1;
    }
    if (!take('>')) return false;
    while (pos_ < xml_.size()) {
      // The closing tag is tested before the plain "<" below, which would otherwise take it for
      // the start of a child.
      if (xml_.substr(pos_, 2) == "</") {
        pos_ += 2;
        // The names must match: in "<a><b></a>" the element b meets "</a>" and the read fails.
        return nameToken() == out.name && take('>');
      }
      if (xml_[pos_] == '<') {
        // The child is read in place. The recursion grows that child's own list and not this one,
        // so the reference to back() stays valid throughout.
        out.children.emplace_back();
        if (!element(out.children.back())) return false;
      } else if (!character(out.text)) {
        return false;
      }
    }
    // The input ended before the closing tag.
    return false;
  }

  // Takes one plain character or one whole entity. XML itself would let a bare ">" or quotation
  // mark stand in text; refusing them here makes a name or key that was written without escaping
  // show up as a failed read.
  bool character(std::string& text) {
    const char c = xml_[pos_];
    if (c == '>' || c == '"') return false;  // escaped where this system writes text
    if (c != '&') {
      text += c;
      ++pos_;
      return true;
    }
    // The transparent comparator lets find take a string_view without building a string for it.
    static const std::map<std::string, char, std::less<>> entities = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    const auto end = xml_.find(';', pos_);
    if (end == std::string_view::npos) return false;
    // The length takes in both the "&" and the ";": with "&lt;" at 10 the semicolon is at 13,
    // giving 4 characters. Numeric references such as "&#233;" are not in the table and are
    // refused.
    auto found = entities.find(xml_.substr(pos_, end - pos_ + 1));
    if (found == entities.end()) return false;
    text += found->second;
    pos_ = end + 1;
    return true;
  }

  // Letters, digits and colons make up a name here; a hyphen or underscore ends it. The result is
  // empty when none stands at the position. The cast is needed because isalnum is undefined for
  // negative values, which bytes above 127 may have as plain char.
  std::string nameToken() {
    const auto start = pos_;
    while (pos_ < xml_.size() && (std::isalnum(static_cast<unsigned char>(xml_[pos_])) || xml_[pos_] == ':'))
      ++pos_;
    return std::string(xml_.substr(start, pos_ - start));
  }
  // Moves on only when the character matches, and answers false at the end of the input, so
  // callers need no bounds check of their own.
  bool take(char c) {
    if (pos_ >= xml_.size() || xml_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  void skipBlanks() {
    while (pos_ < xml_.size() && std::isspace(static_cast<unsigned char>(xml_[pos_]))) ++pos_;
  }

  std::string_view xml_;
  std::size_t pos_ = 0;
};

// What the recorded service holds and answers, and what was asked of it.
struct Recording {
  std::vector<NetworkRecord> networks;
  // Sorted by name, which is the order the profile list call gives them in. Storing and deleting
  // through the calls changes this map, so a test can look at what is left.
  std::map<std::u16string, std::u16string> profiles;  // name -> XML
  struct Stored {
    DWORD flags;
    std::string xml;  // UTF-8
  };
  // Each profile handed over, logged before it is read, so one that is not well-formed can still
  // be seen here. Entries stay after the profile itself is deleted.
  std::vector<Stored> stored;
  // Names as asked for, logged even when no such profile exists.
  std::vector<std::string> deleted;
  std::vector<std::string> connects;  // profile names
  // What the connect call answers; the attempt is logged in connects either way.
  DWORD connectResult = kErrorSuccess;
  int disconnects = 0;
  // Governs the connection query alone. The recorded connect and disconnect leave it as it is, so
  // a test sets it by hand.
  bool connected = false;
  int scans = 0;
  DWORD scanResult = kErrorSuccess;
  // The clock the backend reads, in milliseconds. It moves when a test moves it, so time limits
  // are tested without waiting.
  std::uint64_t tick = 0;
  std::vector<BssRecord> bss;
  // The access given for each securable object. It is read with [], so an object absent from the
  // map is answered with 0.
  std::map<DWORD, DWORD> granted{{kSecureInterfaceProperties, kWlanExecuteAccess},
                                 {kSecureAddNewAllUserProfiles, kWlanWriteAccess}};
  // Set while notifications are registered, null again once they are unregistered; notify and
  // TearDown rely on that.
  NotificationCallback callback = nullptr;
  void* context = nullptr;
  DWORD sources = 0;
  // Blocks handed out less blocks freed. Each call that allocates adds one and the free call takes
  // one away, so it must be back at 0 when the backend is gone.
  int blocksOut = 0;
} recording;

// The header of two DWORDs, the count at countAt, then the entries at their own alignment.
template <typename Entry>
void* listBlock(const std::vector<Entry>& entries, int countAt = 0) {
  // Room for the two header words, up to 8 bytes of padding, and one entry more than needed, so
  // that an empty list is a full block too. calloc leaves the header word that is not the count at
  // zero.
  auto* block = static_cast<DWORD*>(std::calloc(1, 2 * sizeof(DWORD) + 8 + (entries.size() + 1) * sizeof(Entry)));
  block[countAt] = static_cast<DWORD>(entries.size());
  // Rounds the header's size up to the entry's alignment: with 4-byte DWORDs, (8 + 7) / 8 * 8 = 8
  // for an alignment of 8, and (8 + 3) / 4 * 4 = 8 for one of 4.
  const std::size_t offset = (2 * sizeof(DWORD) + alignof(Entry) - 1) / alignof(Entry) * alignof(Entry);
  if (!entries.empty()) std::memcpy(reinterpret_cast<char*>(block) + offset, entries.data(), entries.size() * sizeof(Entry));
  ++recording.blocksOut;
  return block;
}

// A profile as if saved earlier, with just the elements that tell whose it is. The hex carries the
// SSID while both name elements carry the profile's name, so the two can differ, as in "Minha
// casa" for the network Casa. The name goes in unescaped and must hold no markup.
std::string profileXml(std::string_view name, std::string_view octets) {
  return "<?xml version=\"1.0\"?><WLANProfile><name>" + std::string(name) + "</name><SSIDConfig><SSID><hex>" +
         hexOf(octets) + "</hex><name>" + std::string(name) + "</name></SSID></SSIDConfig></WLANProfile>";
}

// The lambdas capture nothing: all they answer with and write down lives in the global recording.
// They are matched to the members of Calls by position, so their order has to follow that type.
const Calls kRecorded{
    [](DWORD version, DWORD* negotiated, ClientHandle* handle) {
      *negotiated = version;
      *handle = 42;
      return kErrorSuccess;
    },
    [](ClientHandle) -> DWORD { return kErrorSuccess; },
    [](ClientHandle, InterfaceList**) -> DWORD { return kErrorNotSupported; },
    [](ClientHandle, const GUID*, DWORD* size, ConnectionRecord** data) -> DWORD {
      // With no connection the query fails instead of giving an empty record, and disconnect has
      // to pass that state on when no attempt is pending either.
      if (!recording.connected) return kErrorInvalidState;
      *data = static_cast<ConnectionRecord*>(std::calloc(1, sizeof(ConnectionRecord)));
      (*data)->isState = kInterfaceStateConnected;
      *size = sizeof(ConnectionRecord);
      ++recording.blocksOut;
      return kErrorSuccess;
    },
    [](ClientHandle, const GUID*, DWORD, NetworkList** list) -> DWORD {
      *list = static_cast<NetworkList*>(listBlock(recording.networks));
      return kErrorSuccess;
    },
    [](void* memory) {
      std::free(memory);
      --recording.blocksOut;
    },
    [](ClientHandle, const GUID* guid, DWORD mode, const char16_t* profile, const DOT11_SSID*) -> DWORD {
      EXPECT_EQ(*guid, kGuid);
      // Every connect must go through a stored profile, also for a network that had none before:
      // the backend stores one first and then names it here.
      EXPECT_EQ(mode, DWORD{wlan_connection_mode_profile});
      recording.connects.push_back(toUtf8(profile));
      return recording.connectResult;
    },
    [](ClientHandle, const GUID*) -> DWORD {
      ++recording.disconnects;
      return kErrorSuccess;
    },
    [](ClientHandle, const GUID*, DWORD flags, const char16_t* xml, DWORD*) -> DWORD {
      recording.stored.push_back({flags, toUtf8(xml)});
      const std::optional<Element> read = XmlReader(recording.stored.back().xml).document();
      if (!read) return kErrorInvalidParameter;  // as the service refuses a profile it cannot read
      // Filed under the name inside the XML, as the call has no separate name; a profile already
      // there under that name is replaced.
      recording.profiles[toWide(read->textAt("name"))] = xml;
      return kErrorSuccess;
    },
    [](ClientHandle, const GUID*, ProfileList** list) -> DWORD {
      std::vector<ProfileRecord> records;
      for (const auto& [name, xml] : recording.profiles) {
        // Zeroed first, so the copied name keeps a terminator as long as it is shorter than the
        // array.
        ProfileRecord record{};
        std::memcpy(record.strProfileName, name.data(), name.size() * sizeof(char16_t));
        records.push_back(record);
      }
      *list = static_cast<ProfileList*>(listBlock(records));
      return kErrorSuccess;
    },
    [](ClientHandle, const GUID*, const char16_t* name, char16_t** xml) -> DWORD {
      auto found = recording.profiles.find(name);
      if (found == recording.profiles.end()) return kErrorNotFound;
      *xml = static_cast<char16_t*>(std::calloc(found->second.size() + 1, sizeof(char16_t)));
      // The block has one unit more than the text and was zeroed, so the string ends in a null.
      std::memcpy(*xml, found->second.data(), found->second.size() * sizeof(char16_t));
      ++recording.blocksOut;
      return kErrorSuccess;
    },
    [](ClientHandle, const GUID*, const char16_t* name) -> DWORD {
      recording.deleted.push_back(toUtf8(name));
      return recording.profiles.erase(name) ? kErrorSuccess : kErrorNotFound;
    },
    [](ClientHandle, const GUID*) -> DWORD {
      ++recording.scans;
      return recording.scanResult;
    },
    [](ClientHandle, const GUID*, BssList** list) -> DWORD {
      *list = static_cast<BssList*>(listBlock(recording.bss, 1));  // after dwTotalSize
      return kErrorSuccess;
    },
    [](ClientHandle, DWORD sources, NotificationCallback callback, void* context) -> DWORD {
      recording.sources = sources;
      // Registering with no sources is how listening ends, so the callback is dropped; TearDown
      // checks that this happened.
      recording.callback = sources ? callback : nullptr;
      recording.context = context;
      return kErrorSuccess;
    },
    [](ClientHandle, DWORD object, DWORD* granted) -> DWORD {
      *granted = recording.granted[object];
      return kErrorSuccess;
    },
    []() { return recording.tick; },
};

// The service sends a notification of an attempt, as its own thread would.
void notify(DWORD source, DWORD code, std::string_view octets, DWORD reason = 0) {
  // A null callback fails the test here and returns before the call below.
  ASSERT_TRUE(recording.callback) << "nobody listens";
  ConnectionNotificationRecord data{};
  data.dot11Ssid = ssid(octets);
  data.wlanReasonCode = reason;
  // The record points at a local, which is enough because the thread is joined before this
  // function returns.
  NotificationRecord record{source, code, kGuid, sizeof data, &data};
  // The callback runs on another thread, so the backend cannot count on its caller's. Joining at
  // once means the notification has been handled on return, and a pump(0) that follows gives the
  // same result every time.
  std::thread([&] { recording.callback(&record, recording.context); }).join();
}

NetworkRecord network(std::string_view octets, DOT11_AUTH_ALGORITHM auth, DOT11_CIPHER_ALGORITHM cipher) {
  NetworkRecord n{};
  n.dot11Ssid = ssid(octets);
  // The security flag follows from the cipher, so a network with no cipher counts as open.
  n.bSecurityEnabled = cipher != DOT11_CIPHER_ALGO_NONE;
  n.dot11DefaultAuthAlgorithm = auth;
  n.dot11DefaultCipherAlgorithm = cipher;
  return n;
}

// The key the user types, and what the request was told.
struct KeyEntry {
  std::string key;  // UTF-8; empty: the user gives none
  int asked = 0;
  // From the latest request: whether the backend said that the key before it was refused.
  bool again = false;
} keyEntry;

// Stands in for the user at the key prompt. The key goes over in code page 1252, as typed keys do,
// and false means that none was given, which ends the attempt with noKey.
bool typeKey(const DOT11_SSID&, bool again, Secret& key, void*) {
  ++keyEntry.asked;
  keyEntry.again = again;
  for (char c : utf8ToCp1252(keyEntry.key)) key.append(c);
  return !keyEntry.key.empty();
}

class NativeJoin : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both globals outlive a test, so they are reset before the backend opens and its calls start
    // writing to them.
    recording = Recording{};
    keyEntry = KeyEntry{};
    backend = openBackend(kRecorded);
    ASSERT_TRUE(backend);
    join().setKeyRequest(typeKey, nullptr);
  }
  void TearDown() override {
    // The backend goes first: its destruction is what has to free the last blocks and end the
    // registration that the two checks look at.
    backend.reset();
    EXPECT_EQ(recording.blocksOut, 0) << "a block the service handed out was not given back";
    EXPECT_FALSE(recording.callback) << "the notifications stay registered after the handle";
  }
  WlanJoinBackend& join() { return backend->joining(); }

  DWORD connectNew(std::string_view octets, WLAN_CONNECTION_MODE mode = wlan_connection_mode_discovery_secure) {
    // The parameters hold a pointer to the SSID, so it is kept in the fixture and stays valid
    // after this function returns.
    network_ = ssid(octets);
    WLAN_CONNECTION_PARAMETERS parameters;
    parameters.wlanConnectionMode = mode;
    parameters.pDot11Ssid = &network_;
    return join().connect(kGuid, parameters);
  }
  // Joins through a profile already in recording.profiles. Its name is given in code page 1252 and
  // may differ from the SSID.
  DWORD connectSaved(std::string_view name, std::string_view octets) {
    network_ = ssid(octets);
    WLAN_CONNECTION_PARAMETERS parameters;
    parameters.strProfile = utf8ToCp1252(name);
    parameters.pDot11Ssid = &network_;
    return join().connect(kGuid, parameters);
  }
  // With a wait of 0 it takes just the outcomes that are already there. Having none is no error:
  // the call still succeeds and the list is empty.
  std::vector<WlanJoinBackend::Notification> pump(DWORD waitMs = 0) {
    std::vector<WlanJoinBackend::Notification> out;
    EXPECT_EQ(join().pump(waitMs, out), kErrorSuccess);
    return out;
  }
  // Reads back the index-th profile handed to the service since the log was last cleared. When it
  // is absent or malformed the failure is noted and an empty element returned, so the checks that
  // follow report "<missing>" instead of crashing.
  Element storedProfile(std::size_t index = 0) {
    if (index >= recording.stored.size()) {
      ADD_FAILURE() << "no profile stored";
      return {};
    }
    std::optional<Element> read = XmlReader(recording.stored[index].xml).document();
    if (!read) ADD_FAILURE() << "not well-formed: " << recording.stored[index].xml;
    return read.value_or(Element{});
  }

  std::unique_ptr<WlanBackend> backend;
  DOT11_SSID network_;
};

TEST_F(NativeJoin, EachSecurityGetsItsProfileWithTheKey) {
  struct Case {
    const char* what;
    DOT11_AUTH_ALGORITHM auth;
    DOT11_CIPHER_ALGORITHM cipher;
    std::string key;
    const char* authentication;
    const char* encryption;
    const char* keyType;  // null: no key in the profile
  } cases[] = {
      {"open", DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_NONE, "", "open", "none", nullptr},
      {"WEP", DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_WEP, "abcde", "open", "WEP", "networkKey"},
      {"WEP, shared key", DOT11_AUTH_ALGO_80211_SHARED_KEY, DOT11_CIPHER_ALGO_WEP104, "0123456789abcdef0123456789",
       "shared", "WEP", "networkKey"},
      {"WPA-PSK", DOT11_AUTH_ALGO_WPA_PSK, DOT11_CIPHER_ALGO_TKIP, "senha secreta", "WPAPSK", "TKIP", "passPhrase"},
      {"WPA2-PSK", DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP, "pão de açúcar", "WPA2PSK", "AES", "passPhrase"},
      {"WPA2-PSK, 64 hex digits", DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP, std::string(64, 'a'), "WPA2PSK",
       "AES", "networkKey"},
      {"WPA3-SAE", DOT11_AUTH_ALGO_WPA3_SAE, DOT11_CIPHER_ALGO_CCMP, "outra senha", "WPA3SAE", "AES", "passPhrase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The logs are emptied for each row because the checks below read entry 0 and compare the
    // whole list of connects.
    recording.stored.clear();
    recording.profiles.clear();
    recording.connects.clear();
    // The non-ASCII name also tests the conversion of profile names. Together with the row's label
    // it has to fit an SSID's 32 octets; the longest here is 6 + 23 = 29.
    const std::string octets = std::string("Caf\xC3\xA9 ") + c.what;
    recording.networks = {network(octets, c.auth, c.cipher)};
    keyEntry.key = c.key;
    ASSERT_EQ(connectNew(octets, c.keyType ? wlan_connection_mode_discovery_secure
                                           : wlan_connection_mode_discovery_unsecure),
              kErrorSuccess);
    const Element profile = storedProfile();
    EXPECT_EQ(profile.name, "WLANProfile");
    EXPECT_EQ(profile.textAt("name"), octets);
    EXPECT_EQ(profile.textAt("SSIDConfig/SSID/hex"), hexOf(octets));
    EXPECT_EQ(profile.textAt("connectionType"), "ESS");
    EXPECT_EQ(profile.textAt("MSM/security/authEncryption/authentication"), c.authentication);
    EXPECT_EQ(profile.textAt("MSM/security/authEncryption/encryption"), c.encryption);
    EXPECT_EQ(profile.textAt("MSM/security/authEncryption/useOneX"), "false");
    if (c.keyType) {
      // A WPA passphrase has 8 to 63 characters, so 64 hex digits are the key itself and go as
      // networkKey, as WEP keys do.
      EXPECT_EQ(profile.textAt("MSM/security/sharedKey/keyType"), c.keyType);
      EXPECT_EQ(profile.textAt("MSM/security/sharedKey/protected"), "false");
      EXPECT_EQ(profile.textAt("MSM/security/sharedKey/keyMaterial"), c.key);
    } else {
      EXPECT_FALSE(profile.child("MSM/security/sharedKey"));
      // The count is not reset between rows, so the open network has to stay the first one.
      EXPECT_EQ(keyEntry.asked, 0) << "an open network needs no key";
    }
    EXPECT_EQ(recording.stored[0].flags, 0u) << "stored for every user when this one may";
    EXPECT_EQ(recording.connects, std::vector<std::string>{octets}) << "connected through the profile just stored";
    // Ends the attempt still pending from this row, so the next starts with none.
    ASSERT_EQ(join().disconnect(kGuid), kErrorSuccess);
  }
}

TEST_F(NativeJoin, MarkupInTheNameOrKeyStaysText) {
  // Name and key both contain a closing tag of the element they are written into, which would end
  // it early if left unescaped.
  const std::string octets = "<a&b>\"c'</name>";
  const std::string key = "k<&\"'>ey</keyMaterial>";
  recording.networks = {network(octets, DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP)};
  keyEntry.key = key;
  ASSERT_EQ(connectNew(octets), kErrorSuccess);
  const Element profile = storedProfile();
  EXPECT_EQ(profile.textAt("name"), octets);
  EXPECT_EQ(profile.textAt("SSIDConfig/SSID/hex"), hexOf(octets));
  EXPECT_EQ(profile.textAt("MSM/security/sharedKey/keyMaterial"), key);
  // Reading back the right text is not enough: the counts here and below show that the markup
  // added no elements beside the expected ones.
  ASSERT_EQ(profile.children.size(), 5u) << "name, SSIDConfig, connectionType, connectionMode, MSM and nothing else";
  EXPECT_EQ(profile.child("MSM/security")->children.size(), 2u);
}

TEST_F(NativeJoin, AProfileOnlyForThisUserWhenItMayNotStoreForAll) {
  // Read access to the all-user store is not enough to write there, so the profile must carry the
  // per-user flag.
  recording.granted[kSecureAddNewAllUserProfiles] = kWlanReadAccess;
  recording.networks = {network("Casa", DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP)};
  keyEntry.key = "12345678";
  ASSERT_EQ(connectNew("Casa"), kErrorSuccess);
  ASSERT_EQ(recording.stored.size(), 1u);
  EXPECT_EQ(recording.stored[0].flags, kProfileUser);
}

TEST_F(NativeJoin, NetworksItCannotJoinAreRefusedBeforeAnythingIsStored) {
  struct Case {
    const char* what;
    NetworkRecord seen;
    const char* asked;
    DWORD expected;
  } cases[] = {
      {"WPA2-Enterprise", network("Empresa", DOT11_AUTH_ALGO_RSNA, DOT11_CIPHER_ALGO_CCMP), "Empresa",
       kErrorNotSupported},
      {"WPA3-Enterprise", network("Empresa", DOT11_AUTH_ALGO_WPA3_ENT, DOT11_CIPHER_ALGO_CCMP), "Empresa",
       kErrorNotSupported},
      {"out of range", network("Casa", DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP), "Longe", kErrorNotFound},
  };
  keyEntry.key = "12345678";
  for (const Case& c : cases) {
    // In the last row the service sees Casa while Longe is asked for, which is what makes it out
    // of range.
    recording.networks = {c.seen};
    EXPECT_EQ(connectNew(c.asked), c.expected) << c.what;
  }
  // Checked once after the loop: nothing is cleared between rows, so these hold for all of them
  // together.
  EXPECT_TRUE(recording.stored.empty());
  EXPECT_TRUE(recording.connects.empty());
  EXPECT_EQ(keyEntry.asked, 0);
}

TEST_F(NativeJoin, NotificationsGiveTheSameOutcomesAsOnLinux) {
  struct Step {
    DWORD source;
    DWORD code;
    DWORD reason;
  };
  constexpr DWORD kAcm = kWlanNotificationSourceAcm, kMsm = kWlanNotificationSourceMsm;
  constexpr DWORD kComplete = wlan_notification_acm_connection_complete;
  constexpr DWORD kFail = wlan_notification_acm_connection_attempt_fail;
  struct Case {
    const char* what;
    bool saved;  // through a saved profile, else a new one
    std::vector<Step> steps;
    WlanJoinResult result;
    // A reason with no text of its own is given by its number in decimal: 0x70001 is 7 * 65536 + 1
    // = 458753.
    const char* reasonText;  // UTF-8, for the other failures
  } cases[] = {
      {"connected", false, {{kMsm, kMsmAuthenticating, 0}, {kAcm, kComplete, 0}}, WlanJoinResult::connected, ""},
      {"key mismatch", false, {{kAcm, kFail, kReasonKeyMismatch}}, WlanJoinResult::wrongKey, ""},
      {"key exchange failed", false, {{kMsm, kMsmAuthenticating, 0}, {kAcm, kFail, kReasonPskMismatchSuspected}},
       WlanJoinResult::wrongKey, ""},
      {"security failure after the key exchange began", true,
       {{kMsm, kMsmAuthenticating, 0}, {kAcm, kComplete, kReasonMsmSecurityFailure}}, WlanJoinResult::wrongKey, ""},
      {"security failure before it", false, {{kAcm, kFail, kReasonMsmSecurityFailure}}, WlanJoinResult::failed,
       "a autenticação sem fio falhou"},
      {"out of range", false, {{kAcm, kFail, kReasonNetworkNotAvailable}}, WlanJoinResult::outOfRange, ""},
      {"not visible", true, {{kAcm, kFail, kReasonNotVisible}}, WlanJoinResult::outOfRange, ""},
      {"access point too slow", false, {{kAcm, kFail, 0x38002}}, WlanJoinResult::failed,
       "o ponto de acesso demorou demais para responder"},
      {"a reason without a text", true, {{kAcm, kFail, 0x70001}}, WlanJoinResult::failed,
       "erro 458753 do serviço de rede sem fio"},
  };
  keyEntry.key = "12345678";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A row that connected keeps its new profile, which would otherwise still be there for the
    // next one.
    recording.profiles.clear();
    recording.deleted.clear();
    recording.networks = {network("Casa", DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP)};
    if (c.saved) recording.profiles[u"Minha casa"] = toWide(profileXml("Minha casa", "Casa"));
    ASSERT_EQ(c.saved ? connectSaved("Minha casa", "Casa") : connectNew("Casa"), kErrorSuccess);
    EXPECT_TRUE(recording.sources & kWlanNotificationSourceAcm);
    EXPECT_TRUE(pump().empty()) << "nothing before the service says";
    // It names a wrong key on purpose: if the SSID were not compared, this would become the
    // attempt's outcome and most rows would fail.
    notify(kAcm, kFail, "Vizinho", kReasonKeyMismatch);  // another network's attempt
    for (const Step& step : c.steps) notify(step.source, step.code, "Casa", step.reason);
    const auto outcomes = pump();
    ASSERT_EQ(outcomes.size(), 1u);
    const auto& data = outcomes[0].data;
    // The outcome's code follows the result and not the code received: the row whose security
    // failure arrives as connection_complete with a reason has to come out as attempt_fail.
    EXPECT_EQ(outcomes[0].code, c.result == WlanJoinResult::connected ? kComplete : kFail);
    EXPECT_EQ(outcomes[0].interfaceGuid, kGuid);
    EXPECT_EQ(data.result, c.result);
    EXPECT_EQ(cp1252ToUtf8(data.reasonText), c.reasonText);
    EXPECT_EQ(data.strProfileName, utf8ToCp1252(c.saved ? "Minha casa" : "Casa"));
    EXPECT_TRUE(sameSsid(data.dot11Ssid, ssid("Casa")));
    // The saved profile is called "Minha casa", so a profile named Casa can only be one that the
    // attempt made.
    const bool madeProfileKept = recording.profiles.count(u"Casa") == 1;
    if (c.saved) {
      EXPECT_TRUE(recording.deleted.empty()) << "a saved profile stays after a failure";
    } else {
      EXPECT_EQ(madeProfileKept, c.result == WlanJoinResult::connected) << "a failed new profile goes";
    }
    // A completion that comes after the outcome was given has to be ignored.
    notify(kAcm, kComplete, "Casa");
    EXPECT_TRUE(pump().empty()) << "an attempt has one outcome";
  }
}

TEST_F(NativeJoin, NoKeyGivenEndsTheAttemptAndARefusedKeyIsAskedForAgain) {
  recording.networks = {network("Casa", DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP)};
  // keyEntry.key is still empty, so the request gives no key. connect succeeds all the same, and
  // the noKey result comes through pump like any other outcome.
  ASSERT_EQ(connectNew("Casa"), kErrorSuccess);
  auto outcomes = pump();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].data.result, WlanJoinResult::noKey);
  EXPECT_TRUE(recording.stored.empty() && recording.connects.empty());

  keyEntry.key = "errada12";
  ASSERT_EQ(connectNew("Casa"), kErrorSuccess);
  // Giving no key is not a refusal, so the next request is an ordinary first one.
  EXPECT_FALSE(keyEntry.again);
  notify(kWlanNotificationSourceAcm, wlan_notification_acm_connection_attempt_fail, "Casa",
         kReasonPskMismatchSuspected);
  ASSERT_EQ(pump().at(0).data.result, WlanJoinResult::wrongKey);
  keyEntry.key = "certa123";
  ASSERT_EQ(connectNew("Casa"), kErrorSuccess);
  EXPECT_TRUE(keyEntry.again) << "the user is told the last key was refused";
  // Index 1 is the second attempt's profile; the log still holds the first, although that one was
  // deleted after its failure.
  EXPECT_EQ(storedProfile(1).textAt("MSM/security/sharedKey/keyMaterial"), "certa123");
}

TEST_F(NativeJoin, GivingUpOnAnAttemptDisconnectsAndDropsItsNewProfile) {
  recording.networks = {network("Casa", DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP)};
  keyEntry.key = "12345678";
  ASSERT_EQ(connectNew("Casa"), kErrorSuccess);
  EXPECT_TRUE(pump(20).empty()) << "the service has said nothing in the wait";
  // Success although recording.connected is false: a pending attempt is enough for there to be
  // something to end.
  ASSERT_EQ(join().disconnect(kGuid), kErrorSuccess);
  EXPECT_EQ(recording.disconnects, 1);
  EXPECT_EQ(recording.deleted, std::vector<std::string>{"Casa"});
  // The service may still report on the attempt after it was cancelled, and that report must not
  // surface later.
  notify(kWlanNotificationSourceAcm, wlan_notification_acm_connection_attempt_fail, "Casa", 0x38002);
  EXPECT_TRUE(pump().empty()) << "a cancelled attempt has no outcome";
  EXPECT_EQ(join().disconnect(kGuid), kErrorInvalidState) << "neither connected nor connecting";
  // Now there is a connection but no attempt, the other case in which leaving succeeds.
  recording.connected = true;
  EXPECT_EQ(join().disconnect(kGuid), kErrorSuccess);
}

TEST_F(NativeJoin, AConnectTheServiceRefusesLeavesNoProfileAndNoAttempt) {
  recording.networks = {network("Casa", DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP)};
  recording.profiles[u"Casa"] = toWide(profileXml("Casa", "Casa"));  // saved before, with its own key
  recording.connectResult = kErrorAccessDenied;
  keyEntry.key = "12345678";
  EXPECT_EQ(connectNew("Casa"), kErrorAccessDenied);
  EXPECT_TRUE(recording.deleted.empty()) << "a profile that was there before is not this attempt's to delete";
  // With the earlier profile gone, the same refusal now concerns a profile that this attempt
  // stored, and that one has to be deleted.
  recording.profiles.clear();
  EXPECT_EQ(connectNew("Casa"), kErrorAccessDenied);
  EXPECT_EQ(recording.deleted, std::vector<std::string>{"Casa"});
  EXPECT_EQ(join().disconnect(kGuid), kErrorInvalidState);
  recording.connects.clear();
  EXPECT_EQ(connectSaved("Nenhuma", "Casa"), kErrorNotFound) << "no saved profile of that name";
  // The missing name is caught before the service is asked to connect.
  EXPECT_TRUE(recording.connects.empty());
}

TEST_F(NativeJoin, ANotificationFromTheServiceThreadWakesAWaitingPump) {
  recording.networks = {network("Aberta", DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_NONE)};
  ASSERT_EQ(connectNew("Aberta", wlan_connection_mode_discovery_unsecure), kErrorSuccess);
  ConnectionNotificationRecord data{};
  data.dot11Ssid = ssid("Aberta");
  NotificationRecord record{kWlanNotificationSourceAcm, wlan_notification_acm_connection_complete, kGuid, sizeof data,
                            &data};
  // notify would finish before pump is called. This thread waits 50 ms instead, so the callback
  // normally comes while the test is already inside pump.
  std::thread service([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    recording.callback(&record, recording.context);
  });
  // The minute is an upper bound; the notification is meant to end the wait long before.
  const auto outcomes = pump(60'000);
  // Joined before the assertion: an early return with the thread still joinable would end the
  // whole program, and the thread uses locals of this test.
  service.join();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].data.result, WlanJoinResult::connected);
}

TEST_F(NativeJoin, ForgettingANetworkDeletesEveryProfileOfItsSsid) {
  // Three profiles hold the SSID Casa, one of them under the unrelated name Café. Casa5G merely
  // begins with the same letters, so it has to stay.
  recording.profiles = {{u"Casa", toWide(profileXml("Casa", "Casa"))},
                        {u"Casa 2", toWide(profileXml("Casa 2", "Casa"))},
                        {u"Casa5G", toWide(profileXml("Casa5G", "Casa5G"))},
                        {u"Caf\u00E9", toWide(profileXml("Café", "Casa"))}};
  EXPECT_EQ(join().deleteProfile(kGuid, "Nenhuma"), kErrorNotFound);
  EXPECT_TRUE(recording.deleted.empty());
  ASSERT_EQ(join().deleteProfile(kGuid, "Casa 2"), kErrorSuccess);
  EXPECT_EQ(recording.profiles.size(), 1u);
  EXPECT_EQ(recording.profiles.count(u"Casa5G"), 1u);
  // Casa, Casa 2 and Café: naming one of them takes all three.
  EXPECT_EQ(recording.deleted.size(), 3u);
}

TEST_F(NativeJoin, ScansAreAskedForAtMostOnceInTenSeconds) {
  struct Step {
    std::uint64_t tick;
    DWORD result;
    int scans;  // the service's count after it
  } steps[] = {
      {1'000, kErrorGenFailure, 1},  // a scan that failed does not count
      {1'500, kErrorSuccess, 2},     {5'000, kErrorSuccess, 2}, {11'499, kErrorSuccess, 2},
      {11'500, kErrorSuccess, 3},    {21'499, kErrorSuccess, 3},
  };
  // The success at 1,500 starts the ten seconds: 11,499 is 9,999 ms later and does not reach the
  // service, while 11,500 is exactly 10,000 ms later and does. The same limit then runs from
  // 11,500, so 21,499 is too early again. A request held back still answers success.
  for (const Step& step : steps) {
    recording.tick = step.tick;
    recording.scanResult = step.result;
    EXPECT_EQ(join().scan(kGuid), step.result) << step.tick;
    EXPECT_EQ(recording.scans, step.scans) << step.tick;
  }
}

TEST_F(NativeJoin, AccessPointsOfTheSsidWithTheirStrength) {
  // The last byte of the BSSID is what tells the access points apart in the checks.
  auto entry = [](std::string_view octets, std::uint8_t last, DWORD quality) {
    BssRecord r{};
    r.dot11Ssid = ssid(octets);
    r.dot11Bssid[5] = last;
    r.uLinkQuality = quality;
    return r;
  };
  recording.bss = {entry("Casa", 1, 80), entry("Vizinho", 2, 90), entry("Casa", 3, 35)};
  // An SSID has at most 32 octets. Trusting this length would read past the array, so the entry
  // must be dropped whether or not a filter is given.
  recording.bss[1].dot11Ssid.uSSIDLength = 200;  // a length no SSID has
  const DOT11_SSID casa = ssid("Casa");
  std::vector<WLAN_BSS_ENTRY> entries;
  ASSERT_EQ(join().bssList(kGuid, &casa, entries), kErrorSuccess);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].dot11Bssid[5], 1);
  EXPECT_EQ(entries[0].uLinkQuality, 80u);
  EXPECT_EQ(entries[1].uLinkQuality, 35u);
  // Emptied so that the count below cannot include entries of the first call.
  entries.clear();
  // A null SSID asks for the access points of all networks; of the three recorded, the two of Casa
  // are well-formed.
  ASSERT_EQ(join().bssList(kGuid, nullptr, entries), kErrorSuccess);
  EXPECT_EQ(entries.size(), 2u) << "the malformed entry is left out";
}

TEST_F(NativeJoin, SecuritySettingsSayWhatThisUserMayDo) {
  struct Case {
    DWORD control;
    DWORD store;
    // Control of the interface comes first: without execute access or better the answer is read
    // access, whatever may be stored. With it, the answer is write access when profiles may be
    // stored for all users and execute access when they may not.
    DWORD expected;
    bool reason;
  } cases[] = {
      {kWlanExecuteAccess, kWlanWriteAccess, kWlanWriteAccess, false},
      {kWlanExecuteAccess, kWlanReadAccess, kWlanExecuteAccess, false},
      {kWlanWriteAccess, kWlanExecuteAccess, kWlanExecuteAccess, false},
      {kWlanReadAccess, kWlanWriteAccess, kWlanReadAccess, true},
  };
  for (const Case& c : cases) {
    recording.granted = {{kSecureInterfaceProperties, c.control}, {kSecureAddNewAllUserProfiles, c.store}};
    DWORD access = 0;
    std::string reason;
    ASSERT_EQ(join().securitySettings(access, reason), kErrorSuccess);
    EXPECT_EQ(access, c.expected) << c.control << " " << c.store;
    // A reason is given just when the user cannot connect; being limited to a per-user profile
    // needs none.
    EXPECT_EQ(reason.empty(), !c.reason);
  }
}

}  // namespace
}  // namespace korali::platform::nativewifi
