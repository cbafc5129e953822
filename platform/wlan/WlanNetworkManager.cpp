// The wireless service on NetworkManager's D-Bus interface (system bus, sd-bus). Every object
// is read with one Properties.GetAll (a saved connection with one GetSettings), except the
// access points: all of them come in one ObjectManager.GetManagedObjects, as a round trip for
// each of hundreds costs far more than the answer. Only what NetworkManager already holds is
// read: the AccessPoints property, never RequestScan.
#include <systemd/sd-bus.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/system/Text.h"
#include "platform/wlan/AccessPoints.h"
#include "platform/wlan/NetworkManagerBus.h"
#include "platform/wlan/WlanBackend.h"

namespace korali::platform {
namespace {

using namespace nm;

constexpr std::uint32_t kDeviceTypeWifi = 2;
constexpr std::uint32_t kActivating = 1;
constexpr std::uint32_t kActivated = 2;
// The whole listing of the devices, however many there are: past it the user hears an error
// instead of waiting a call timeout per device.
constexpr std::chrono::microseconds kListingDeadline{10'000'000};

// The property types this backend reads: u and y as numbers, s, o and ay as strings, ao as a
// list; anything else is skipped, so a property of an unexpected type reads as missing.
using Value = std::variant<std::monostate, std::uint32_t, std::string, std::vector<std::string>>;
using Properties = std::map<std::string, Value, std::less<>>;
using Settings = std::map<std::string, Properties, std::less<>>;

// A missing property and one of another type both read as 0. For DeviceType and State that is a
// value the callers do not accept, so an incomplete answer is passed over and not misread.
std::uint32_t number(const Properties& properties, std::string_view name) {
  auto found = properties.find(name);
  if (found == properties.end()) return 0;
  const auto* value = std::get_if<std::uint32_t>(&found->second);
  return value ? *value : 0;
}

std::string text(const Properties& properties, std::string_view name) {
  auto found = properties.find(name);
  if (found == properties.end()) return {};
  const auto* value = std::get_if<std::string>(&found->second);
  return value ? *value : std::string();
}

std::vector<std::string> paths(const Properties& properties, std::string_view name) {
  auto found = properties.find(name);
  if (found == properties.end()) return {};
  const auto* value = std::get_if<std::vector<std::string>>(&found->second);
  return value ? *value : std::vector<std::string>();
}

// A missing section gives a shared empty one, so lookups can be chained without a test. Otherwise
// the reference points into settings and lives no longer than it.
const Properties& section(const Settings& settings, std::string_view name) {
  static const Properties empty;
  auto found = settings.find(name);
  return found == settings.end() ? empty : found->second;
}

// NetworkManager gives the path "/" where there is no object, for example for a device without an
// active connection.
bool isObject(const std::string& path) { return !path.empty() && path != "/"; }

// Appends the paths to out. Reading gives 0 at the end of the array, which ends the loop without
// being an error; only a negative result is a failure.
int readObjectPaths(sd_bus_message* m, std::vector<std::string>& out) {
  int r = sd_bus_message_enter_container(m, 'a', "o");
  if (r < 0) return r;
  const char* path = nullptr;
  while ((r = sd_bus_message_read_basic(m, 'o', &path)) > 0) out.emplace_back(path);
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

// Reads the content of a variant already entered. The position must end up behind that content, or
// leaving the container fails; this is why types of no interest are skipped and not just ignored.
int readVariantBody(sd_bus_message* m, std::string_view contents, Value& out) {
  if (contents == "u") {
    std::uint32_t value = 0;
    int r = sd_bus_message_read_basic(m, 'u', &value);
    out = value;
    return r;
  }
  if (contents == "y") {
    std::uint8_t value = 0;
    int r = sd_bus_message_read_basic(m, 'y', &value);
    out = std::uint32_t{value};
    return r;
  }
  if (contents == "s" || contents == "o") {
    const char* value = nullptr;
    int r = sd_bus_message_read_basic(m, contents[0], &value);
    if (r > 0) out = std::string(value);
    return r;
  }
  if (contents == "ay") {
    const void* bytes = nullptr;
    std::size_t size = 0;
    int r = sd_bus_message_read_array(m, 'y', &bytes, &size);
    // The size is passed along because an SSID is raw octets and may contain a zero, where a C
    // string would end.
    if (r >= 0) out = size ? std::string(static_cast<const char*>(bytes), size) : std::string();
    return r;
  }
  if (contents == "ao") {
    std::vector<std::string> list;
    int r = readObjectPaths(m, list);
    out = std::move(list);
    return r;
  }
  // out keeps its empty state, so number, text and paths treat the property as missing.
  return sd_bus_message_skip(m, std::string(contents).c_str());
}

int readVariant(sd_bus_message* m, Value& out) {
  char type = 0;
  const char* contents = nullptr;
  int r = sd_bus_message_peek_type(m, &type, &contents);
  // Zero means there is nothing left to read. Where a variant must stand, that is as malformed as
  // another type.
  if (r <= 0 || type != 'v') return r < 0 ? r : -EBADMSG;
  const std::string signature = contents;
  if ((r = sd_bus_message_enter_container(m, 'v', signature.c_str())) < 0) return r;
  if ((r = readVariantBody(m, signature, out)) < 0) return r;
  return sd_bus_message_exit_container(m);
}

// a{s<entry>}: each entry's value read into out[key] by readValue.
template <typename Map, typename ReadValue>
int readDictionary(sd_bus_message* m, const char* arrayContents, const char* entryContents, Map& out,
                   ReadValue readValue) {
  int r = sd_bus_message_enter_container(m, 'a', arrayContents);
  if (r < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'e', entryContents)) > 0) {
    const char* key = nullptr;
    if ((r = sd_bus_message_read_basic(m, 's', &key)) < 0) return r;
    // The key is copied into the map before its value is read, so an entry whose type was skipped
    // is present but empty.
    if ((r = readValue(m, out[key])) < 0) return r;
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

int readProperties(sd_bus_message* m, Properties& out) { return readDictionary(m, "{sv}", "sv", out, readVariant); }

int readSettings(sd_bus_message* m, Settings& out) {
  // The same reader nested: the value of each outer entry is itself a dictionary, read by
  // readProperties.
  return readDictionary(m, "{sa{sv}}", "sa{sv}", out, readProperties);
}

// a{oa{sa{sv}}}: of every object, the properties of one interface (objects without it are left out).
int readManagedObjects(sd_bus_message* m, std::string_view interface, std::map<std::string, Properties>& out) {
  int r = sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}");
  if (r < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}")) > 0) {
    const char* path = nullptr;
    if ((r = sd_bus_message_read_basic(m, 'o', &path)) < 0) return r;
    const std::string object = path;
    if ((r = sd_bus_message_enter_container(m, 'a', "{sa{sv}}")) < 0) return r;
    while ((r = sd_bus_message_enter_container(m, 'e', "sa{sv}")) > 0) {
      const char* name = nullptr;
      if ((r = sd_bus_message_read_basic(m, 's', &name)) < 0) return r;
      r = name == interface ? readProperties(m, out[object]) : sd_bus_message_skip(m, "a{sv}");
      if (r < 0 || (r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0 || (r = sd_bus_message_exit_container(m)) < 0 || (r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

std::uint64_t mixed(std::uint64_t x) {  // the SplitMix64 finaliser: every input bit moves every output bit
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EB;
  return x ^ (x >> 31);
}

// FNV-1a over 128 bits, its halves mixed so that similar MAC addresses give unlike GUIDs,
// formed as an RFC 9562 version 8 (vendor-specific) identifier: the same device, the same GUID.
GUID guidFor(std::string_view identity) {
  using u128 = unsigned __int128;
  const u128 prime = (u128{1} << 88) | 0x13B;
  u128 hash = (u128{0x6C62272E07BB0142} << 64) | 0x62B821756295C58D;
  // The fixed prefix keeps these GUIDs apart from plain hashes of the same text. Changing it, or
  // any step below, gives every device a new GUID.
  for (char c : std::string_view("korali-wlan:")) hash = (hash ^ static_cast<unsigned char>(c)) * prime;
  for (char c : identity) hash = (hash ^ static_cast<unsigned char>(c)) * prime;
  std::uint64_t high = static_cast<std::uint64_t>(hash >> 64), low = static_cast<std::uint64_t>(hash);
  // Order matters: the second line mixes the low half as the first has just changed it. Each step
  // can be undone, so mixing does not make two different hashes equal.
  low ^= mixed(high);
  high ^= mixed(low);
  hash = (u128{high} << 64) | low;
  std::uint8_t octets[16];
  // The lowest octet goes last, so octets[0] is the most significant one.
  for (int i = 15; i >= 0; --i, hash >>= 8) octets[i] = static_cast<std::uint8_t>(hash);
  // Version and variant replace the top bits and leave the rest of the hash: 0x3A in octet 6
  // becomes 0x8A, and 0xF1 in octet 8 becomes 0xB1.
  octets[6] = static_cast<std::uint8_t>((octets[6] & 0x0F) | 0x80);
  octets[8] = static_cast<std::uint8_t>((octets[8] & 0x3F) | 0x80);
  GUID guid;
  // The fields are put together from the highest octet down, so the written GUID shows the octets
  // in their order whatever the byte order of the machine.
  guid.Data1 = (std::uint32_t{octets[0]} << 24) | (std::uint32_t{octets[1]} << 16) |
               (std::uint32_t{octets[2]} << 8) | octets[3];
  guid.Data2 = static_cast<std::uint16_t>((octets[4] << 8) | octets[5]);
  guid.Data3 = static_cast<std::uint16_t>((octets[6] << 8) | octets[7]);
  std::memcpy(guid.Data4, octets + 8, 8);
  return guid;
}

// Joins the D-Bus path that calls need with the record callers see; the GUID in info is the key
// from one to the other.
struct Device {
  std::string path;
  WLAN_INTERFACE_INFO info;
};

class NetworkManagerBackend final : public WlanBackend {
 public:
  explicit NetworkManagerBackend(sd_bus* bus) : bus_(bus) {}
  ~NetworkManagerBackend() override {
    joining_.reset();  // its slots go before the bus
    sd_bus_flush_close_unref(bus_);
  }

  DWORD enumInterfaces(std::vector<WLAN_INTERFACE_INFO>& interfaces) override {
    if (!listDevices()) return kErrorGenFailure;
    for (const Device& device : devices_) interfaces.push_back(device.info);
    return kErrorSuccess;
  }

  DWORD currentConnection(const GUID& interfaceGuid, WLAN_CONNECTION_ATTRIBUTES& connection) override {
    const std::string* device = devicePath(interfaceGuid);
    Properties deviceProperties, active, wireless, accessPoint;
    if (!device || !getAll(*device, kDevice, deviceProperties)) return kErrorNotFound;
    const std::string activePath = text(deviceProperties, "ActiveConnection");
    if (!isObject(activePath) || !getAll(activePath, kActive, active)) return kErrorInvalidState;
    const std::uint32_t state = number(active, "State");
    if (state != kActivating && state != kActivated) return kErrorInvalidState;
    std::string apPath = getAll(*device, kWireless, wireless) ? text(wireless, "ActiveAccessPoint") : "";
    if (!isObject(apPath)) apPath = text(active, "SpecificObject");
    if (!isObject(apPath) || !getAll(apPath, kAccessPoint, accessPoint)) return kErrorInvalidState;
    connection.strProfileName = utf8ToCp1252(text(active, "Id"));
    auto& association = connection.wlanAssociationAttributes;
    setSsid(association.dot11Ssid, text(accessPoint, "Ssid"));
    parseMacAddress(text(accessPoint, "HwAddress"), association.dot11Bssid);  // zeros when unreadable
    association.wlanSignalQuality = number(accessPoint, "Strength");
    return kErrorSuccess;
  }

  DWORD availableNetworks(const GUID& interfaceGuid, std::vector<WLAN_AVAILABLE_NETWORK>& networks) override {
    const std::string* device = devicePath(interfaceGuid);
    Properties wireless;
    if (!device) return kErrorNotFound;
    if (!getAll(*device, kWireless, wireless)) return kErrorGenFailure;
    std::map<std::string, Properties> managed;
    const bool together = managedAccessPoints(managed);
    std::vector<AccessPoint> accessPoints;
    for (const std::string& path : paths(wireless, "AccessPoints")) {
      Properties fetched;
      const auto found = managed.find(path);
      if (together && found == managed.end()) continue;  // gone since the list was read
      if (!together && !getAll(path, kAccessPoint, fetched)) continue;
      const Properties& properties = together ? found->second : fetched;
      accessPoints.push_back({text(properties, "Ssid"), number(properties, "Flags"), number(properties, "WpaFlags"),
                              number(properties, "RsnFlags"), number(properties, "Strength")});
    }
    networks = platform::availableNetworks(accessPoints, savedProfiles());
    return kErrorSuccess;
  }

  WlanJoinBackend& joining() override { return *joining_; }

 private:
  // Sends one method call and waits for its reply. types and argument describe a single string
  // argument, or are null for none. False means there is no usable reply; only an unanswered call
  // also marks the listing as failed.
  bool call(const std::string& path, const char* interface, const char* member, Message& reply,
            const char* types, const char* argument) {
    std::uint64_t timeout = kCallTimeoutUs;
    if (deadline_) {
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(*deadline_ - Clock::now()).count();
      // sd-bus takes a timeout of 0 for its default, so a spent deadline must end here and not
      // reach the call.
      if (left <= 0) return unanswered(-ETIMEDOUT);
      // With 9 seconds of the listing gone, 1 second is left and replaces the usual 5.
      timeout = std::min<std::uint64_t>(timeout, static_cast<std::uint64_t>(left));
    }
    Message request;
    int r = sd_bus_message_new_method_call(bus_, &request.m, kService, path.c_str(), interface, member);
    if (r >= 0 && types) r = sd_bus_message_append(request.m, types, argument);
    if (r < 0) return false;
    Error error;
    r = sd_bus_call(bus_, request.m, timeout, &error.e, &reply.m);
    return r >= 0 || unanswered(r);
  }

  // An error reply (an object gone since it was listed) is an answer; silence or a lost
  // connection is not, and fails the listing.
  bool unanswered(int r) {
    // Calls outside a listing can set this too; listDevices clears it before it starts.
    if (r == -ETIMEDOUT || r == -ECONNRESET || r == -ENOTCONN) silent_ = true;
    return false;
  }

  bool getAll(const std::string& path, const char* interface, Properties& out) {
    Message reply;
    return call(path, "org.freedesktop.DBus.Properties", "GetAll", reply, "s", interface) &&
           readProperties(reply.m, out) >= 0;
  }

  // Builds the new list aside and replaces devices_ only on success, so a failed listing leaves
  // the earlier devices findable.
  bool listDevices() {
    deadline_ = Clock::now() + kListingDeadline;
    silent_ = false;
    std::vector<Device> devices;
    // readDevices can return true although its last wireless read went unanswered, so the flag is
    // tested once more.
    const bool listed = readDevices(devices) && !silent_;
    // Later calls must not run against this deadline; they go back to the plain call timeout.
    deadline_.reset();
    if (listed) devices_ = std::move(devices);
    return listed;
  }

  bool readDevices(std::vector<Device>& devices) {
    Properties manager;
    if (!getAll(kManagerPath, kManager, manager)) return false;
    for (const std::string& path : paths(manager, "Devices")) {
      Properties device, wireless;
      if (!getAll(path, kDevice, device) || number(device, "DeviceType") != kDeviceTypeWifi) {
        // An error reply costs one device, but silence ends the listing, since the remaining
        // devices would only use up the deadline.
        if (silent_) return false;
        continue;
      }
      // A failed read is allowed: the empty properties make describe fall back to the interface
      // name.
      getAll(path, kWireless, wireless);
      devices.push_back({path, describe(device, wireless)});
    }
    return true;
  }

  // The permanent MAC address survives renames and MAC randomisation; the interface name is
  // the fallback for devices that report none.
  static WLAN_INTERFACE_INFO describe(const Properties& device, const Properties& wireless) {
    const std::string name = text(device, "Interface");
    const std::string driver = text(device, "Driver");
    std::string identity = text(wireless, "PermHwAddress");
    // An all-zero address counts as none, or such devices would share one GUID. The prefix keeps a
    // name from being hashed as if it were an address.
    if (identity.empty() || identity == "00:00:00:00:00:00") identity = "interface:" + name;
    std::string description = hardwareDescription(name);
    // Without a database entry, wlan0 with driver iwlwifi reads "wlan0 (iwlwifi)", or just "wlan0"
    // if the driver is unknown.
    if (description.empty()) description = driver.empty() ? name : name + " (" + driver + ")";
    return {guidFor(identity), utf8ToCp1252(description)};
  }

  // Looks in the remembered list first and lists again only on a miss, so a GUID kept from an
  // earlier run works without enumInterfaces. A second miss, or a failed listing, gives null. The
  // pointer is valid until the next listing.
  const std::string* devicePath(const GUID& guid) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      for (const Device& device : devices_)
        if (device.info.InterfaceGuid == guid) return &device.path;
      if (attempt == 0 && !listDevices()) break;
    }
    return nullptr;
  }

  // Every access point's properties by path, in one call; false from a service without an
  // object manager (asked once), whose access points are then read one by one.
  bool managedAccessPoints(std::map<std::string, Properties>& out) {
    if (!hasObjectManager_) return false;
    silent_ = false;
    Message reply;
    if (call(kObjectManagerPath, kObjectManager, "GetManagedObjects", reply, nullptr, nullptr)) {
      return readManagedObjects(reply.m, kAccessPoint, out) >= 0;
    }
    hasObjectManager_ = silent_;  // a refusal is final; silence may pass
    return false;
  }

  // Collects the Wi-Fi profiles that can be read. One that fails is left out, and an unreadable
  // settings service gives an empty list, which callers cannot tell from having no profiles.
  std::vector<SavedProfile> savedProfiles() {
    std::vector<SavedProfile> profiles;
    Properties settings;
    if (!getAll(kSettingsPath, kSettings, settings)) return profiles;
    for (const std::string& path : paths(settings, "Connections")) {
      Message reply;
      Settings connection;
      if (!call(path, kConnection, "GetSettings", reply, nullptr, nullptr) || readSettings(reply.m, connection) < 0)
        continue;
      const Properties& wifi = section(connection, "802-11-wireless");
      if (text(section(connection, "connection"), "type") != "802-11-wireless") continue;
      // The SSID stays as raw octets, to be compared with those of the access points, while the
      // name is converted to the code page of the records.
      profiles.push_back({text(wifi, "ssid"), utf8ToCp1252(text(section(connection, "connection"), "id")),
                          text(section(connection, "802-11-wireless-security"), "auth-alg") == "shared"});
    }
    return profiles;
  }

  using Clock = std::chrono::steady_clock;

  sd_bus* bus_;
  std::vector<Device> devices_;  // the Wi-Fi devices of the last listing
  std::optional<Clock::time_point> deadline_;  // while the devices are listed
  bool silent_ = false;                        // a call of the listing went unanswered
  bool hasObjectManager_ = true;               // until the service refuses GetManagedObjects
  std::unique_ptr<WlanJoinBackend> joining_ = networkManagerJoining(bus_, [this](const GUID& guid) {
    const std::string* path = devicePath(guid);
    return path ? *path : std::string();
  });
};

// Whether NetworkManager runs on the bus; reports why not.
bool serviceRuns(sd_bus* bus) {
  Error error;
  Message reply;
  int owned = 0;
  const int called = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "NameHasOwner", &error.e, &reply.m, "s", kService);
  if (called < 0) {
    reportUnavailable("o barramento do sistema não respondeu",
                      error.e.message ? error.e.message : std::strerror(-called));
    return false;
  }
  if (sd_bus_message_read_basic(reply.m, 'b', &owned) <= 0 || !owned) {
    reportUnavailable("o NetworkManager não está em execução no barramento do sistema");
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<WlanBackend> openNetworkManagerBackend() {
  sd_bus* bus = nullptr;
  if (const int opened = sd_bus_open_system(&bus); opened < 0) {
    reportUnavailable("sem acesso ao barramento do sistema (D-Bus)", std::strerror(-opened));
    return nullptr;
  }
  sd_bus_set_method_call_timeout(bus, kCallTimeoutUs);
  if (!serviceRuns(bus)) {
    sd_bus_flush_close_unref(bus);
    return nullptr;
  }
  return std::make_unique<NetworkManagerBackend>(bus);
}

}  // namespace korali::platform
