// The wireless service read from a fixture file (format in README.md), for tests and demos.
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

struct FixtureInterface {
  WLAN_INTERFACE_INFO info;
  bool networksFail = false;
  std::optional<WLAN_CONNECTION_ATTRIBUTES> connection;
  std::vector<WLAN_AVAILABLE_NETWORK> networks;
};

struct Fixture {
  bool interfacesFail = false;
  std::vector<FixtureInterface> interfaces;
};

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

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
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  auto field = [&](std::size_t at, std::size_t digits, std::uint32_t& out) {
    const char* begin = text.data() + at;
    auto [stop, error] = std::from_chars(begin, begin + digits, out, 16);
    return error == std::errc() && stop == begin + digits;
  };
  std::uint32_t data1 = 0, data2 = 0, data3 = 0, octet = 0;
  if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return false;
  if (!field(1, 8, data1) || !field(10, 4, data2) || !field(15, 4, data3)) return false;
  for (std::size_t i = 0; i < 8; ++i) {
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
      if (i + 3 >= text.size() || text[i + 1] != 'x' ||
          std::from_chars(digits, digits + 2, value, 16).ptr != digits + 2)
        return std::nullopt;
      octets += static_cast<char>(value);
      i += 3;
    }
  }
  return octets;
}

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
    if (!seen_.insert(key).second) return "chave repetida: " + key;
    return setting(key, trimmed(text.substr(equals + 1)));
  }

  std::string finish() { return missingKeys(); }
  Fixture take() { return std::move(fixture_); }

 private:
  std::string startSection(std::string_view header) {
    if (std::string missing = missingKeys(); !missing.empty()) return missing;
    section_ = std::string(header);
    seen_.clear();
    if (section_ == "[interface]") {
      fixture_.interfaces.emplace_back();
      return {};
    }
    if (fixture_.interfaces.empty()) return section_ + " antes de qualquer [interface]";
    FixtureInterface& owner = fixture_.interfaces.back();
    if (section_ == "[connection]") {
      if (owner.connection) return "uma segunda [connection] na mesma interface";
      owner.connection.emplace();
      return {};
    }
    if (section_ == "[network]") {
      owner.networks.emplace_back();
      return {};
    }
    return "seção desconhecida: " + section_;
  }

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
    if (section_.empty()) {
      if (key != "interfaces" || value != "fail") return "chave desconhecida: " + key;
      fixture_.interfacesFail = true;
      return {};
    }
    FixtureInterface& owner = fixture_.interfaces.back();
    if (section_ == "[interface]") return key == "guid" ? guidSetting(owner, value) : interfaceSetting(owner, key, value);
    if (section_ == "[connection]") return connectionSetting(*owner.connection, key, value);
    return networkSetting(owner.networks.back(), key, value);
  }

  // The GUID names the interface in every later call: two alike would answer as one.
  std::string guidSetting(FixtureInterface& owner, std::string_view value) {
    if (!parseGuid(value, owner.info.InterfaceGuid)) return "guid inválido";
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
    if (key == "auth") return parseNumber(value, network.dot11DefaultAuthAlgorithm) ? "" : "auth inválido";
    if (key == "cipher") return parseNumber(value, network.dot11DefaultCipherAlgorithm) ? "" : "cipher inválido";
    if (key == "secure") {
      if (value != "yes" && value != "no") return "secure inválido (yes ou no)";
      network.bSecurityEnabled = value == "yes";
      return {};
    }
    if (key == "ssid") {
      auto octets = unescapeOctets(value);
      if (!octets || octets->size() > kDot11SsidMaxLength) return "ssid inválido (no máximo 32 octetos)";
      setSsid(network.dot11Ssid, *octets);
      return {};
    }
    if (key != "profile") return "chave desconhecida: " + key;
    network.strProfileName = utf8ToCp1252(value);
    return {};
  }

  static std::string quality(std::string_view value, DWORD& out) {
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
  const std::string problem = file.bad() ? "erro de leitura" : reader.finish();
  if (!problem.empty()) {
    reportUnavailable(named + ": " + problem);
    return std::nullopt;
  }
  return reader.take();
}

class FixtureBackend final : public WlanBackend {
 public:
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

 private:
  const FixtureInterface* find(const GUID& guid) const {
    for (const auto& entry : fixture_.interfaces)
      if (entry.info.InterfaceGuid == guid) return &entry;
    return nullptr;
  }

  Fixture fixture_;
};

}  // namespace

std::unique_ptr<WlanBackend> openFixtureBackend(std::string_view path) {
  auto fixture = readFixture(std::string(path));
  if (!fixture) return nullptr;
  return std::make_unique<FixtureBackend>(std::move(*fixture));
}

}  // namespace korali::platform
