// The wireless service read from a fixture file (format in README.md), for tests and demos.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Text.h"
#include "platform/wlan/WlanBackend.h"

namespace korali::platform {
namespace {

// How a network answers a connection attempt, and its strength as the signal finder reads it.
struct FixtureJoin {
  // Decides how settle answers. Only ok goes on to the key question or straight to a connection;
  // outOfRange and fail end the attempt without asking for a key, and timeout gives no answer at
  // all.
  enum Outcome { ok, outOfRange, timeout, fail } outcome = ok;
  std::string key;                      // the right key of a secured network (UTF-8)
  // Empty when the fixture has no signal line for the network or leaves its value blank; bssList
  // then reports the network's quality instead. Once the list runs out, its last reading repeats.
  std::vector<std::optional<DWORD>> signal;  // one reading per BSS list; nothing: not seen
  // Advances when bssList reads this network's signal, not with time, so the caller's polling sets
  // the pace.
  std::size_t readings = 0;
};

struct FixtureInterface {
  WLAN_INTERFACE_INFO info;
  bool networksFail = false;
  // Set by a [connection] section or by an attempt that succeeds, and emptied by disconnect.
  // Without a value the interface exists but is not connected, which currentConnection tells apart
  // from an unknown GUID.
  std::optional<WLAN_CONNECTION_ATTRIBUTES> connection;
  std::vector<WLAN_AVAILABLE_NETWORK> networks;
  // Index i here and in networks describes the same [network] section. Whatever adds, removes or
  // reorders entries in one must do the same in the other, since bssList and settle use one index
  // for both.
  std::vector<FixtureJoin> joins;  // one per network
};

struct Fixture {
  bool interfacesFail = false;
  // The same level as a line "permission = all", so a fixture has to ask for fewer rights
  // explicitly.
  DWORD access = kWlanWriteAccess;
  std::vector<FixtureInterface> interfaces;
};

// The carriage return counts as a blank because getline leaves it at the end of each line of a
// CRLF file. The result is a view into the caller's text and lives no longer than that text.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Reads decimal, or hexadecimal after 0x: "31" and "0x1F" both give 31. The whole text must be
// digits, so "31 dB", "-1", a bare "0x" and a number too large for DWORD are refused.
bool parseNumber(std::string_view text, DWORD& out) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, out, base);
  return !text.empty() && error == std::errc() && stop == end;
}

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
bool parseGuid(std::string_view text, GUID& guid) {
  // The fixed length of 38 makes every offset used below valid: the braces sit at 0 and 37, the
  // hyphens at 9, 14, 19 and 24.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  auto field = [&](std::size_t at, std::size_t digits, std::uint32_t& out) {
    const char* begin = text.data() + at;
    auto [stop, error] = std::from_chars(begin, begin + digits, out, 16);
    // from_chars stops quietly at the first character that is not a digit, so the end must be
    // checked too: "12G4" would otherwise pass as 0x12.
    return error == std::errc() && stop == begin + digits;
  };
  std::uint32_t data1 = 0, data2 = 0, data3 = 0, octet = 0;
  if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return false;
  if (!field(1, 8, data1) || !field(10, 4, data2) || !field(15, 4, data3)) return false;
  for (std::size_t i = 0; i < 8; ++i) {
    // The first two octets form the fourth group, at 20 and 22; the other six follow the hyphen at
    // 24, so i = 2 reads at 25 and i = 7 at 35, just before the closing brace.
    if (!field(i < 2 ? 20 + 2 * i : 25 + 2 * (i - 2), 2, octet)) return false;
    guid.Data4[i] = static_cast<std::uint8_t>(octet);
  }
  guid.Data1 = data1;
  guid.Data2 = static_cast<std::uint16_t>(data2);
  guid.Data3 = static_cast<std::uint16_t>(data3);
  return true;
}

// UTF-8 text with \xNN for any octet and \\ for a backslash.
std::optional<std::string> unescapeOctets(std::string_view text) {
  std::string octets;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      octets += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      octets += '\\';
      ++i;
    } else {
      std::uint32_t value = 0;
      const char* digits = text.data() + i + 2;
      // Both digits must lie inside the text: with i at the backslash they are at i + 2 and i + 3.
      // "\x4" at the end is refused by the length, and "\x4G" because from_chars stops after one
      // digit.
      if (i + 3 >= text.size() || text[i + 1] != 'x' ||
          std::from_chars(digits, digits + 2, value, 16).ptr != digits + 2)
        return std::nullopt;
      octets += static_cast<char>(value);
      // Skips x and the two digits; the loop's own increment passes the backslash's place, so
      // "\x41B" continues at B.
      i += 3;
    }
  }
  return octets;
}

// Takes the file a line at a time and fills the fixture as it goes. Call line for each line in
// order, then finish, then take; the first non-empty answer ends the reading, because a refused
// line may already have changed the fixture. section_ says which keys are accepted, and settings
// go to the last interface and its last network.
class FixtureReader {
 public:
  // An empty text when the line fits, else why it does not.
  std::string line(std::string_view text) {
    text = trimmed(text);
    if (text.empty() || text.front() == '#') return {};
    if (text.front() == '[') return startSection(text);
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) return "falta o = de chave = valor";
    const std::string key(trimmed(text.substr(0, equals)));
    // A repeat is refused within one section only, as startSection empties seen_; two [network]
    // sections may both have a quality.
    if (!seen_.insert(key).second) return "chave repetida: " + key;
    return setting(key, trimmed(text.substr(equals + 1)));
  }

  // A section is checked for its required keys when the next one starts. The last has no
  // successor, so without this call its missing keys would go unnoticed.
  std::string finish() { return missingKeys(); }
  Fixture take() { return std::move(fixture_); }

 private:
  std::string startSection(std::string_view header) {
    // Must come before section_ and seen_ change, since it judges the section that is ending by
    // both of them.
    if (std::string missing = missingKeys(); !missing.empty()) return missing;
    section_ = std::string(header);
    seen_.clear();
    if (section_ == "[interface]") {
      fixture_.interfaces.emplace_back();
      return {};
    }
    if (fixture_.interfaces.empty()) return section_ + " antes de qualquer [interface]";
    // Connections and networks belong to the nearest [interface] above them, so the order of
    // sections in the file carries meaning.
    FixtureInterface& owner = fixture_.interfaces.back();
    if (section_ == "[connection]") {
      if (owner.connection) return "uma segunda [connection] na mesma interface";
      owner.connection.emplace();
      return {};
    }
    if (section_ == "[network]") {
      owner.networks.emplace_back();
      // Added even if the section has no key, join or signal line, to keep joins in step with
      // networks; the defaults then let the attempt go ahead.
      owner.joins.emplace_back();
      return {};
    }
    return "seção desconhecida: " + section_;
  }

  // Looks at the current section alone. The lines before the first header have no required keys,
  // so a file without any section passes and gives no interfaces.
  std::string missingKeys() const {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> required = {
        {"[interface]", {"guid"}},
        {"[connection]", {"bssid", "quality"}},
        {"[network]", {"quality", "secure", "auth", "cipher"}},
    };
    for (const auto& [section, keys] : required)
      for (const std::string& key : keys)
        if (section == section_ && !seen_.count(key)) return section + " sem " + key;
    return {};
  }

  std::string setting(const std::string& key, std::string_view value) {
    if (section_.empty()) return topSetting(key, value);
    // back() is valid here: a section_ that is not empty was accepted by startSection, which
    // demands an [interface] first. The same holds for the connection and the last network used
    // below.
    FixtureInterface& owner = fixture_.interfaces.back();
    if (section_ == "[interface]") return key == "guid" ? guidSetting(owner, value) : interfaceSetting(owner, key, value);
    if (section_ == "[connection]") return connectionSetting(*owner.connection, key, value);
    if (key == "key" || key == "join" || key == "signal") return joinSetting(owner.joins.back(), key, value);
    return networkSetting(owner.networks.back(), key, value);
  }

  std::string topSetting(const std::string& key, std::string_view value) {
    // fail is the one value accepted; "interfaces = ok" falls through and is reported as an
    // unknown key.
    if (key == "interfaces" && value == "fail") {
      fixture_.interfacesFail = true;
      return {};
    }
    if (key != "permission") return "chave desconhecida: " + key;
    static const std::pair<std::string_view, DWORD> levels[] = {
        {"none", 0}, {"connect", kWlanExecuteAccess}, {"all", kWlanWriteAccess}};
    for (const auto& [name, access] : levels)
      if (value == name) {
        fixture_.access = access;
        return {};
      }
    return "permission inválido (none, connect ou all)";
  }

  static std::string joinSetting(FixtureJoin& join, const std::string& key, std::string_view value) {
    if (key == "key") {
      join.key = value;
      return {};
    }
    if (key == "join") {
      static const std::pair<std::string_view, FixtureJoin::Outcome> outcomes[] = {
          {"ok", FixtureJoin::ok}, {"out-of-range", FixtureJoin::outOfRange},
          {"timeout", FixtureJoin::timeout}, {"fail", FixtureJoin::fail}};
      for (const auto& [name, outcome] : outcomes)
        if (value == name) {
          join.outcome = outcome;
          return {};
        }
      return "join inválido (ok, out-of-range, timeout ou fail)";
    }
    for (std::size_t at = 0; at < value.size();) {  // signal: readings separated by blanks, "-" for none
      // min turns the npos of the last reading into the end of the text. "80  -" gives 80, then an
      // empty piece between the two blanks, which is skipped, then "-", stored as a reading
      // without a value.
      const std::size_t end = std::min(value.find(' ', at), value.size());
      const std::string_view reading = value.substr(at, end - at);
      at = end + 1;
      if (reading.empty()) continue;
      DWORD strength = 0;
      if (reading == "-") join.signal.emplace_back();
      else if (parseNumber(reading, strength) && strength <= 100) join.signal.emplace_back(strength);
      else return "signal inválido (de 0 a 100, ou -)";
    }
    return {};
  }

  // The GUID names the interface in every later call: two alike would answer as one.
  std::string guidSetting(FixtureInterface& owner, std::string_view value) {
    if (!parseGuid(value, owner.info.InterfaceGuid)) return "guid inválido";
    // The owner is already in the list, so it must be left out of the comparison or every GUID
    // would count as repeated. Earlier interfaces have theirs by now, because guid is a required
    // key.
    for (const FixtureInterface& other : fixture_.interfaces)
      if (&other != &owner && other.info.InterfaceGuid == owner.info.InterfaceGuid) return "guid repetido";
    return {};
  }

  static std::string interfaceSetting(FixtureInterface& owner, const std::string& key, std::string_view value) {
    if (key == "description") {
      owner.info.strInterfaceDescription = utf8ToCp1252(value);
      return {};
    }
    if (key != "networks" || value != "fail") return "chave desconhecida: " + key;
    owner.networksFail = true;
    return {};
  }

  static std::string connectionSetting(WLAN_CONNECTION_ATTRIBUTES& connection, const std::string& key,
                                       std::string_view value) {
    auto& association = connection.wlanAssociationAttributes;
    if (key == "bssid") return parseMacAddress(value, association.dot11Bssid) ? "" : "bssid inválido";
    if (key == "quality") return quality(value, association.wlanSignalQuality);
    if (key != "profile") return "chave desconhecida: " + key;
    connection.strProfileName = utf8ToCp1252(value);
    return {};
  }

  static std::string networkSetting(WLAN_AVAILABLE_NETWORK& network, const std::string& key, std::string_view value) {
    if (key == "quality") return quality(value, network.wlanSignalQuality);
    // Any number that fits is taken, in decimal or hexadecimal; it is not compared with the known
    // algorithms.
    if (key == "auth") return parseNumber(value, network.dot11DefaultAuthAlgorithm) ? "" : "auth inválido";
    if (key == "cipher") return parseNumber(value, network.dot11DefaultCipherAlgorithm) ? "" : "cipher inválido";
    if (key == "secure") {
      if (value != "yes" && value != "no") return "secure inválido (yes ou no)";
      network.bSecurityEnabled = value == "yes";
      return {};
    }
    if (key == "ssid") {
      auto octets = unescapeOctets(value);
      // The limit applies after unescaping: "\xC3\xA3" is eight characters in the file but two
      // octets of the SSID. Checking here turns a long name into an error, where setSsid would cut
      // it short.
      if (!octets || octets->size() > kDot11SsidMaxLength) return "ssid inválido (no máximo 32 octetos)";
      setSsid(network.dot11Ssid, *octets);
      return {};
    }
    if (key != "profile") return "chave desconhecida: " + key;
    network.strProfileName = utf8ToCp1252(value);
    return {};
  }

  static std::string quality(std::string_view value, DWORD& out) {
    // The range is tested only after the number parsed, so out is never judged on a stale value.
    return parseNumber(value, out) && out <= 100 ? "" : "quality inválido (de 0 a 100)";
  }

  Fixture fixture_;
  std::string section_;
  std::set<std::string> seen_;
};

std::optional<Fixture> readFixture(const std::string& path) {
  const std::string named = "o arquivo de redes " + path;
  std::error_code error;
  std::ifstream file(path, std::ios::binary);
  // The stream alone is not enough, since on Linux a directory can be opened and fails only when
  // read. The error_code overload keeps is_regular_file from throwing.
  if (!std::filesystem::is_regular_file(path, error) || !file) {
    reportUnavailable(named + " não pôde ser lido (não é um arquivo legível)");
    return std::nullopt;
  }
  FixtureReader reader;
  std::string text;
  for (int number = 1; std::getline(file, text); ++number) {
    if (std::string problem = reader.line(text); !problem.empty()) {
      reportUnavailable(named + ", linha " + std::to_string(number) + ": " + problem);
      return std::nullopt;
    }
  }
  // getline ends the loop both at the end of the file and on a read error; bad() tells them apart,
  // so a file that was cut off by an error is not accepted as complete.
  const std::string problem = file.bad() ? "erro de leitura" : reader.finish();
  if (!problem.empty()) {
    reportUnavailable(named + ": " + problem);
    return std::nullopt;
  }
  return reader.take();
}

// Joining in the fixture: an attempt is settled at the next pump, as a service answers later;
// a secured network without a profile asks for its key then.
class FixtureBackend final : public WlanBackend, public WlanJoinBackend {
 public:
  // Owns the fixture and changes it as calls succeed: connections come and go and profile names
  // are saved or cleared. Nothing is written back to the file. The interfaces and networks
  // themselves stay fixed, which keeps the stored indexes valid.
  explicit FixtureBackend(Fixture fixture) : fixture_(std::move(fixture)) {}

  DWORD enumInterfaces(std::vector<WLAN_INTERFACE_INFO>& interfaces) override {
    if (fixture_.interfacesFail) return kErrorGenFailure;
    for (const auto& entry : fixture_.interfaces) interfaces.push_back(entry.info);
    return kErrorSuccess;
  }

  DWORD currentConnection(const GUID& interfaceGuid, WLAN_CONNECTION_ATTRIBUTES& connection) override {
    const FixtureInterface* entry = find(interfaceGuid);
    if (!entry) return kErrorNotFound;
    if (!entry->connection) return kErrorInvalidState;
    connection = *entry->connection;
    return kErrorSuccess;
  }

  DWORD availableNetworks(const GUID& interfaceGuid, std::vector<WLAN_AVAILABLE_NETWORK>& networks) override {
    const FixtureInterface* entry = find(interfaceGuid);
    if (!entry) return kErrorNotFound;
    if (entry->networksFail) return kErrorGenFailure;
    networks = entry->networks;
    return kErrorSuccess;
  }

  // The same object answers both sides, so a connection made by joining shows at once in
  // currentConnection. The reference lasts as long as the backend.
  WlanJoinBackend& joining() override { return *this; }

  DWORD connect(const GUID& interfaceGuid, const WLAN_CONNECTION_PARAMETERS& parameters) override {
    FixtureInterface* entry = find(interfaceGuid);
    if (!entry) return kErrorNotFound;
    // Removes the bits that reading also has, so that what is left proves the right to connect and
    // a level that shares just the read bits is refused.
    if (!(fixture_.access & kWlanExecuteAccess & ~kWlanReadAccess)) return kErrorAccessDenied;
    const std::size_t network = networkOf(*entry, *parameters.pDot11Ssid);
    if (network == entry->networks.size()) return kErrorNotFound;
    const bool byProfile = parameters.wlanConnectionMode == wlan_connection_mode_profile;
    // The network is picked by its SSID first and the profile must then match it: a profile name
    // paired with another network's SSID is not found.
    if (byProfile && entry->networks[network].strProfileName != parameters.strProfile) return kErrorNotFound;
    // There is one attempt for the whole backend, so a second connect before the next pump takes
    // the place of the first, whose outcome is not reported. Success here means only that the
    // attempt was accepted.
    attempt_ = Attempt{interfaceGuid, network, parameters.wlanConnectionMode};
    return kErrorSuccess;
  }

  DWORD disconnect(const GUID& interfaceGuid) override {
    FixtureInterface* entry = find(interfaceGuid);
    if (!entry) return kErrorNotFound;
    // A waiting attempt is cancelled first and the existing connection is kept; a further call
    // would then end that connection. This is also how an attempt that times out is cleared.
    if (attempt_ && attempt_->interfaceGuid == interfaceGuid) {
      attempt_.reset();
      return kErrorSuccess;
    }
    if (!entry->connection) return kErrorInvalidState;
    entry->connection.reset();
    return kErrorSuccess;
  }

  DWORD deleteProfile(const GUID& interfaceGuid, const std::string& profileName) override {
    FixtureInterface* entry = find(interfaceGuid);
    if (!entry) return kErrorNotFound;
    // Collects the SSIDs first and clears afterwards, so that other entries of the same SSID lose
    // their profile too, even under a different name. The pointers stay valid because clearing a
    // name does not move the networks.
    std::vector<const DOT11_SSID*> forgotten;
    for (const auto& network : entry->networks)
      if (network.strProfileName == profileName) forgotten.push_back(&network.dot11Ssid);
    bool deleted = !forgotten.empty();
    for (auto& network : entry->networks)
      for (const DOT11_SSID* ssid : forgotten)
        if (sameSsid(network.dot11Ssid, *ssid)) network.strProfileName.clear();
    if (entry->connection && entry->connection->strProfileName == profileName) {
      disconnect(interfaceGuid);
      deleted = true;
    }
    return deleted ? kErrorSuccess : kErrorNotFound;
  }

  DWORD scan(const GUID& interfaceGuid) override { return find(interfaceGuid) ? kErrorSuccess : kErrorNotFound; }

  DWORD bssList(const GUID& interfaceGuid, const DOT11_SSID* ssid, std::vector<WLAN_BSS_ENTRY>& entries) override {
    FixtureInterface* entry = find(interfaceGuid);
    if (!entry) return kErrorNotFound;
    for (std::size_t i = 0; i < entry->networks.size(); ++i) {
      const WLAN_AVAILABLE_NETWORK& network = entry->networks[i];
      if (ssid && !sameSsid(network.dot11Ssid, *ssid)) continue;
      FixtureJoin& join = entry->joins[i];
      std::optional<DWORD> strength = network.wlanSignalQuality;
      // With "signal = 40 - 70", successive calls give 40, nothing, 70 and then 70 again. The
      // reading is used up even when it holds no value and the network is left out.
      if (!join.signal.empty()) strength = join.signal[std::min(join.readings++, join.signal.size() - 1)];
      if (!strength) continue;
      WLAN_BSS_ENTRY bss;
      bss.dot11Ssid = network.dot11Ssid;
      // The address is made from the network's place, 00:00:00:00:00:01 for the first. settle
      // builds a connection's address the same way, so the two can be matched.
      bss.dot11Bssid[5] = static_cast<std::uint8_t>(i + 1);
      bss.uLinkQuality = *strength;
      entries.push_back(bss);
    }
    return kErrorSuccess;
  }

  DWORD securitySettings(DWORD& grantedAccess, std::string& reason) override {
    grantedAccess = fixture_.access;
    if (fixture_.access == 0) reason = utf8ToCp1252("o sistema não deixa este usuário controlar a rede");
    return kErrorSuccess;
  }

  DWORD setKeyRequest(WlanKeyRequest request, void* context) override {
    keyRequest_ = request;
    keyContext_ = context;
    return kErrorSuccess;
  }

  DWORD pump(DWORD /*waitMs*/, std::vector<Notification>& notifications) override {
    // Settling comes before the copy, so the outcome of an attempt is given in this same call. The
    // wait is ignored because nothing arrives from outside.
    if (attempt_) settle();
    notifications.insert(notifications.end(), pending_.begin(), pending_.end());
    pending_.clear();
    return kErrorSuccess;
  }

 private:
  struct Attempt {
    GUID interfaceGuid;
    std::size_t network = 0;
    WLAN_CONNECTION_MODE mode = wlan_connection_mode_profile;
  };

  void settle() {
    // Cannot be null: connect stored the GUID after finding its interface, and interfaces are not
    // removed.
    FixtureInterface& entry = *find(attempt_->interfaceGuid);
    const std::size_t index = attempt_->network;
    WLAN_AVAILABLE_NETWORK& network = entry.networks[index];
    const FixtureJoin& join = entry.joins[index];
    // The attempt stays in place, so later pumps remain silent as well until disconnect or another
    // connect replaces it.
    if (join.outcome == FixtureJoin::timeout) return;
    Notification outcome{wlan_notification_acm_connection_attempt_fail, attempt_->interfaceGuid, {}};
    outcome.data.wlanConnectionMode = attempt_->mode;
    outcome.data.dot11Ssid = network.dot11Ssid;
    // An OWE network is encrypted without a key.
    const bool asksKey = network.bSecurityEnabled && network.dot11DefaultAuthAlgorithm != DOT11_AUTH_ALGO_OWE &&
                         attempt_->mode != wlan_connection_mode_profile;
    // Cleared before the key is asked for, as the callback may call back into this object: a
    // connect made there is kept for the next pump rather than wiped out here. attempt_ must not
    // be read below this line.
    attempt_.reset();
    WlanJoinResult result = WlanJoinResult::connected;
    if (join.outcome == FixtureJoin::outOfRange) result = WlanJoinResult::outOfRange;
    else if (join.outcome == FixtureJoin::fail) result = WlanJoinResult::failed;
    else if (asksKey) result = askKey(network.dot11Ssid, join.key);
    outcome.data.result = result;
    if (result == WlanJoinResult::failed) outcome.data.reasonText = utf8ToCp1252("o ponto de acesso recusou a conexão");
    if (result == WlanJoinResult::connected) {
      outcome.code = wlan_notification_acm_connection_complete;
      // Joining a network without a profile saves one named after its SSID, so a later connect by
      // that profile does not ask for the key.
      if (network.strProfileName.empty())
        network.strProfileName = std::string(reinterpret_cast<const char*>(network.dot11Ssid.ucSSID),
                                             network.dot11Ssid.uSSIDLength);
      WLAN_CONNECTION_ATTRIBUTES connection;
      connection.strProfileName = network.strProfileName;
      connection.wlanAssociationAttributes.dot11Ssid = network.dot11Ssid;
      connection.wlanAssociationAttributes.dot11Bssid[5] = static_cast<std::uint8_t>(index + 1);
      connection.wlanAssociationAttributes.wlanSignalQuality = network.wlanSignalQuality;
      entry.connection = connection;
      outcome.data.strProfileName = network.strProfileName;
    }
    pending_.push_back(outcome);
  }

  WlanJoinResult askKey(const DOT11_SSID& ssid, const std::string& rightKey) {
    Secret typed, utf8;
    // Without a registered callback, or when it returns false, the attempt ends as noKey, which is
    // kept apart from wrongKey.
    if (!keyRequest_ || !keyRequest_(ssid, false, typed, keyContext_)) return WlanJoinResult::noKey;
    // The fixture holds its key in UTF-8, so the typed one is converted before the two are
    // compared.
    secretToUtf8(typed, utf8);
    return utf8.view() == rightKey ? WlanJoinResult::connected : WlanJoinResult::wrongKey;
  }

  static std::size_t networkOf(const FixtureInterface& entry, const DOT11_SSID& ssid) {
    std::size_t i = 0;
    while (i < entry.networks.size() && !sameSsid(entry.networks[i].dot11Ssid, ssid)) ++i;
    // The first match wins when an SSID is listed twice; the size of the list means there was
    // none, and connect checks for that before using the index.
    return i;
  }

  FixtureInterface* find(const GUID& guid) {
    for (auto& entry : fixture_.interfaces)
      if (entry.info.InterfaceGuid == guid) return &entry;
    return nullptr;
  }

  Fixture fixture_;
  std::optional<Attempt> attempt_;
  // Filled by settle and emptied by pump, which hands over copies.
  std::vector<Notification> pending_;
  WlanKeyRequest keyRequest_ = nullptr;
  void* keyContext_ = nullptr;
};

}  // namespace

// A null result comes after readFixture has reported the reason, so the caller need not report it
// again.
std::unique_ptr<WlanBackend> openFixtureBackend(std::string_view path) {
  auto fixture = readFixture(std::string(path));
  if (!fixture) return nullptr;
  return std::make_unique<FixtureBackend>(std::move(*fixture));
}

}  // namespace korali::platform
