// Joining on NetworkManager's D-Bus interface: GetPermissions, ActivateConnection or
// AddAndActivateConnection2, the device's StateChanged for the outcome, Device.Disconnect,
// Settings.Connection.Delete, RequestScan, the access points' strength from their
// PropertiesChanged, and the program's own secret agent (AgentManager.Register, GetSecrets),
// which answers NetworkManager alone.
#include <pwd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Text.h"
#include "platform/wlan/AccessPoints.h"
#include "platform/wlan/NetworkManagerBus.h"
#include "platform/wlan/WlanBackend.h"

namespace korali::platform {
namespace {

using namespace nm;

constexpr const char* kAgentManagerPath = "/org/freedesktop/NetworkManager/AgentManager";
constexpr const char* kAgentPath = "/org/freedesktop/NetworkManager/SecretAgent";
constexpr const char* kAgentIdentifier = "org.korali.wifi";
constexpr const char* kAgentManager = "org.freedesktop.NetworkManager.AgentManager";
constexpr const char* kAgent = "org.freedesktop.NetworkManager.SecretAgent";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kWifiSecurity = "802-11-wireless-security";

// NMDeviceState and NMDeviceStateReason values this backend tells apart.
constexpr std::uint32_t kStateDisconnected = 30, kStatePrepare = 40, kStateNeedAuth = 60, kStateActivated = 100,
                        kStateFailed = 120;
constexpr std::uint32_t kReasonNoSecrets = 7, kReasonSupplicantDisconnect = 8, kReasonSupplicantFailed = 10,
                        kReasonSupplicantTimeout = 11, kReasonSsidNotFound = 53;
// NMSecretAgentGetSecretsFlags.
constexpr std::uint32_t kAllowInteraction = 0x1, kRequestNew = 0x2;

// One access point as the finder and the connection need it.
struct SeenAccessPoint {
  AccessPoint properties;
  std::uint8_t bssid[6] = {};
};

// Reads a{sv}, giving each key to take(key, message at its variant); take returns the result
// of reading or skipping the variant.
template <typename Take>
int readEntries(sd_bus_message* m, Take take) {
  int r = sd_bus_message_enter_container(m, 'a', "{sv}");
  if (r < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* key = nullptr;
    if ((r = sd_bus_message_read_basic(m, 's', &key)) < 0) return r;
    if ((r = take(std::string_view(key))) < 0) return r;
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  return r < 0 ? r : sd_bus_message_exit_container(m);
}

// Reads a{sa{sv}} (a profile's settings), giving each entry to take(section, key) as readEntries does.
template <typename Take>
int readSettings(sd_bus_message* m, Take take) {
  int r = sd_bus_message_enter_container(m, 'a', "{sa{sv}}");
  while (r >= 0 && (r = sd_bus_message_enter_container(m, 'e', "sa{sv}")) > 0) {
    const char* section = nullptr;
    if ((r = sd_bus_message_read_basic(m, 's', &section)) < 0) return r;
    const std::string_view name(section);
    if ((r = readEntries(m, [&](std::string_view key) { return take(name, key); })) < 0) return r;
    r = sd_bus_message_exit_container(m);
  }
  return r < 0 ? r : sd_bus_message_exit_container(m);
}

// The variant at the message: a number (u or y), bytes or text (ay, s, o); others skipped.
int readNumber(sd_bus_message* m, std::uint32_t& out) {
  const char* contents = nullptr;
  int r = sd_bus_message_peek_type(m, nullptr, &contents);
  if (r < 0) return r;
  if (std::string_view(contents) == "u") return sd_bus_message_read(m, "v", "u", &out);
  if (std::string_view(contents) == "y") {
    std::uint8_t value = 0;
    r = sd_bus_message_read(m, "v", "y", &value);
    out = value;
    return r;
  }
  return sd_bus_message_skip(m, "v");
}

int readBytes(sd_bus_message* m, std::string& out) {
  const char* contents = nullptr;
  int r = sd_bus_message_peek_type(m, nullptr, &contents);
  if (r < 0) return r;
  const std::string_view type(contents);
  if (type == "s" || type == "o") {
    const char* text = nullptr;
    r = sd_bus_message_read(m, "v", contents, &text);
    if (r > 0) out = text;
    return r;
  }
  if (type != "ay") return sd_bus_message_skip(m, "v");
  if ((r = sd_bus_message_enter_container(m, 'v', "ay")) < 0) return r;
  const void* bytes = nullptr;
  std::size_t size = 0;
  if ((r = sd_bus_message_read_array(m, 'y', &bytes, &size)) < 0) return r;
  out.assign(static_cast<const char*>(bytes), size);
  return sd_bus_message_exit_container(m);
}

// The access point's properties of interest out of a{sv}.
int readAccessPoint(sd_bus_message* m, SeenAccessPoint& out) {
  return readEntries(m, [&](std::string_view key) {
    AccessPoint& ap = out.properties;
    if (key == "Strength") return readNumber(m, ap.strength);
    if (key == "Flags") return readNumber(m, ap.flags);
    if (key == "WpaFlags") return readNumber(m, ap.wpaFlags);
    if (key == "RsnFlags") return readNumber(m, ap.rsnFlags);
    if (key == "Ssid") return readBytes(m, ap.ssid);
    if (key == "HwAddress") {
      std::string text;
      const int r = readBytes(m, text);
      parseMacAddress(text, out.bssid);
      return r;
    }
    return sd_bus_message_skip(m, "v");
  });
}

std::string ssidOctets(const DOT11_SSID& ssid) {
  return std::string(reinterpret_cast<const char*>(ssid.ucSSID), ssid.uSSIDLength);
}

bool isEnterprise(DOT11_AUTH_ALGORITHM auth) {
  return auth == DOT11_AUTH_ALGO_WPA || auth == DOT11_AUTH_ALGO_RSNA || auth == DOT11_AUTH_ALGO_WPA3 ||
         auth == DOT11_AUTH_ALGO_WPA3_ENT;
}

// NetworkManager's key management for a network with that security.
const char* keyManagement(const Dot11Security& security) {
  if (!security.securityEnabled) return nullptr;
  if (security.auth == DOT11_AUTH_ALGO_WPA3_SAE) return "sae";
  if (security.auth == DOT11_AUTH_ALGO_OWE) return "owe";
  if (security.cipher == DOT11_CIPHER_ALGO_WEP) return "none";
  return "wpa-psk";
}

// Why a device failed, as the user is told it (UTF-8).
std::string reasonText(std::uint32_t reason) {
  static const std::map<std::uint32_t, const char*> texts = {
      {2, "o NetworkManager não informou o motivo"},
      {5, "a configuração do endereço IP falhou"},
      {6, "o endereço IP não está mais disponível"},
      {7, "faltou a senha"},
      {8, "o ponto de acesso desfez a associação"},
      {9, "a configuração da segurança sem fio falhou"},
      {10, "a autenticação sem fio falhou"},
      {11, "a autenticação sem fio demorou demais"},
      {15, "o servidor de endereços (DHCP) não respondeu"},
      {16, "o servidor de endereços (DHCP) deu erro"},
      {17, "o servidor de endereços (DHCP) falhou"},
      {36, "a conexão foi removida"},
      {38, "o dispositivo foi desligado"},
      {39, "a conexão foi desativada pelo usuário"},
      {53, "a rede não foi encontrada"},
      {65, "o ponto de acesso não aceitou a conexão"},
  };
  auto found = texts.find(reason);
  if (found != texts.end()) return found->second;
  return "erro " + std::to_string(reason) + " do NetworkManager";
}

class NetworkManagerJoining final : public WlanJoinBackend {
 public:
  NetworkManagerJoining(sd_bus* bus, std::function<std::string(const GUID&)> devicePath)
      : bus_(bus), devicePath_(std::move(devicePath)) {
    sd_bus_match_signal(bus_, &stateSlot_, kService, nullptr, kDevice, "StateChanged", onStateChanged, this);
  }

  ~NetworkManagerJoining() override {
    for (sd_bus_slot* slot : {stateSlot_, agentSlot_, strengthSlot_, legacyStrengthSlot_, addedSlot_, removedSlot_})
      sd_bus_slot_unref(slot);
  }

  DWORD connect(const GUID& interfaceGuid, const WLAN_CONNECTION_PARAMETERS& parameters) override {
    const std::string device = devicePath_(interfaceGuid);
    if (device.empty()) return kErrorNotFound;
    const std::string ssid = ssidOctets(*parameters.pDot11Ssid);
    std::string accessPointPath;
    SeenAccessPoint accessPoint;
    if (!strongestAccessPoint(device, ssid, accessPointPath, accessPoint)) return kErrorNotFound;
    Attempt attempt{interfaceGuid, device, *parameters.pDot11Ssid, parameters.wlanConnectionMode, {}, {}};
    Message reply;
    if (parameters.wlanConnectionMode == wlan_connection_mode_profile) {
      const std::vector<std::string> profiles = profilesOf(ssid, cp1252ToUtf8(parameters.strProfile));
      if (profiles.empty()) return kErrorNotFound;
      if (!call(kManagerPath, kManager, "ActivateConnection", reply, "ooo", profiles.front().c_str(), device.c_str(),
                accessPointPath.c_str()))
        return lastCallError_;
      attempt.profileName = parameters.strProfile;
    } else {
      const Dot11Security security = dot11Security(accessPoint.properties, false);
      if (isEnterprise(security.auth)) return kErrorNotSupported;
      if (!addAndActivate(ssid, security, device, accessPointPath, reply)) return lastCallError_;
      const char* created = nullptr;
      if (sd_bus_message_read(reply.m, "o", &created) > 0) attempt.createdProfile = created;
      attempt.profileName = utf8ToCp1252(ssid);
    }
    attempt_ = attempt;
    return kErrorSuccess;
  }

  DWORD disconnect(const GUID& interfaceGuid) override {
    const std::string device = devicePath_(interfaceGuid);
    if (device.empty()) return kErrorNotFound;
    std::uint32_t state = 0;
    Message reply;
    if (call(device, kProperties, "Get", reply, "ss", kDevice, "State")) sd_bus_message_read(reply.m, "v", "u", &state);
    const bool attempting = attempt_ && attempt_->device == device;
    if (!attempting && (state < kStatePrepare || state > kStateActivated)) return kErrorInvalidState;
    Message done;
    const bool disconnected = call(device, kDevice, "Disconnect", done, nullptr);
    if (attempting) endAttempt(false);
    return disconnected ? kErrorSuccess : lastCallError_;
  }

  DWORD deleteProfile(const GUID& interfaceGuid, const std::string& profileName) override {
    if (devicePath_(interfaceGuid).empty()) return kErrorNotFound;
    std::vector<std::string> profiles = profilesOf(std::nullopt, cp1252ToUtf8(profileName));
    if (profiles.empty()) return kErrorNotFound;
    // Every profile of the network goes, not only the one the name gives first.
    std::vector<std::string> sameNetwork = profilesOf(ssidOf(profiles.front()), std::nullopt);
    DWORD result = kErrorSuccess;
    for (const std::string& path : sameNetwork) {
      Message reply;
      if (!call(path, kConnection, "Delete", reply, nullptr)) result = lastCallError_;
    }
    return result;
  }

  DWORD scan(const GUID& interfaceGuid) override {
    const std::string device = devicePath_(interfaceGuid);
    if (device.empty()) return kErrorNotFound;
    Message request, reply;
    if (sd_bus_message_new_method_call(bus_, &request.m, kService, device.c_str(), kWireless, "RequestScan") < 0 ||
        sd_bus_message_append(request.m, "a{sv}", 0) < 0)
      return kErrorGenFailure;
    return send(request, reply) ? kErrorSuccess : lastCallError_;
  }

  DWORD bssList(const GUID& interfaceGuid, const DOT11_SSID* ssid, std::vector<WLAN_BSS_ENTRY>& entries) override {
    const std::string device = devicePath_(interfaceGuid);
    if (device.empty()) return kErrorNotFound;
    if (!watching(device)) return kErrorGenFailure;
    for (const auto& [path, seen] : accessPoints_[device]) {
      DOT11_SSID seenSsid;
      setSsid(seenSsid, seen.properties.ssid);
      if (ssid && !sameSsid(seenSsid, *ssid)) continue;
      WLAN_BSS_ENTRY entry;
      entry.dot11Ssid = seenSsid;
      std::memcpy(entry.dot11Bssid, seen.bssid, 6);
      entry.uLinkQuality = seen.properties.strength;
      entries.push_back(entry);
    }
    return kErrorSuccess;
  }

  DWORD securitySettings(DWORD& grantedAccess, std::string& reason) override {
    Message reply;
    if (!call(kManagerPath, kManager, "GetPermissions", reply, nullptr)) return lastCallError_;
    std::map<std::string, std::string, std::less<>> permissions;
    int r = sd_bus_message_enter_container(reply.m, 'a', "{ss}");
    const char *name = nullptr, *value = nullptr;
    while (r >= 0 && (r = sd_bus_message_read(reply.m, "{ss}", &name, &value)) > 0) permissions[name] = value;
    auto answer = [&](std::string_view permission) {
      auto found = permissions.find("org.freedesktop.NetworkManager." + std::string(permission));
      return found == permissions.end() ? std::string("no") : found->second;
    };
    const std::string control = answer("network-control");
    grantedAccess = kWlanReadAccess;
    if (control == "yes") grantedAccess = answer("settings.modify.system") == "yes" ? kWlanWriteAccess : kWlanExecuteAccess;
    else if (control == "auth")
      // Asking would open the desktop's password dialog, which its users cannot reach.
      reason = utf8ToCp1252("o sistema pede a senha de administrador para controlar a rede");
    else
      reason = utf8ToCp1252("o sistema não deixa este usuário controlar a rede");
    return kErrorSuccess;
  }

  DWORD setKeyRequest(WlanKeyRequest request, void* context) override {
    keyRequest_ = request;
    keyContext_ = context;
    if (!request) {
      if (agentSlot_) {
        Message reply;
        call(kAgentManagerPath, kAgentManager, "Unregister", reply, nullptr);
        agentSlot_ = sd_bus_slot_unref(agentSlot_);
      }
      return kErrorSuccess;
    }
    if (agentSlot_) return kErrorSuccess;
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("GetSecrets", "a{sa{sv}}osasu", "a{sa{sv}}", onGetSecrets, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("CancelGetSecrets", "os", "", onNothingToDo, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("SaveSecrets", "a{sa{sv}}o", "", onNothingToDo, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("DeleteSecrets", "a{sa{sv}}o", "", onNothingToDo, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    if (sd_bus_add_object_vtable(bus_, &agentSlot_, kAgentPath, kAgent, vtable, this) < 0) return kErrorGenFailure;
    Message reply;
    if (!call(kAgentManagerPath, kAgentManager, "Register", reply, "s", kAgentIdentifier)) {
      agentSlot_ = sd_bus_slot_unref(agentSlot_);
      return lastCallError_;
    }
    return kErrorSuccess;
  }

  DWORD pump(DWORD waitMs, std::vector<Notification>& notifications) override {
    notifications_ = &notifications;
    int r = 0;
    while ((r = sd_bus_process(bus_, nullptr)) > 0) {
    }
    if (r == 0 && notifications.empty() && waitMs > 0) {
      sd_bus_wait(bus_, std::uint64_t{waitMs} * 1000);
      while ((r = sd_bus_process(bus_, nullptr)) > 0) {
      }
    }
    notifications_ = nullptr;
    return r < 0 ? kErrorGenFailure : kErrorSuccess;
  }

 private:
  struct Attempt {
    GUID interfaceGuid;
    std::string device;
    DOT11_SSID ssid;
    WLAN_CONNECTION_MODE mode = wlan_connection_mode_profile;
    std::string profileName;     // code page 1252
    std::string createdProfile;  // the profile this attempt made, deleted when it fails
    bool askedForKey = false;    // NetworkManager came back for the key
    bool keyGiven = false;
    bool keyRefused = false;     // it asked again for a new one: the key was wrong
  };

  bool call(const std::string& path, const char* interface, const char* member, Message& reply, const char* types,
            const char* first = nullptr, const char* second = nullptr, const char* third = nullptr) {
    Message request;
    int r = sd_bus_message_new_method_call(bus_, &request.m, kService, path.c_str(), interface, member);
    if (r >= 0 && types) r = sd_bus_message_append(request.m, types, first, second, third);
    if (r < 0) {
      lastCallError_ = kErrorGenFailure;
      return false;
    }
    return send(request, reply);
  }

  bool send(Message& request, Message& reply) {
    Error error;
    if (sd_bus_call(bus_, request.m, kCallTimeoutUs, &error.e, &reply.m) >= 0) return true;
    const bool refused = sd_bus_error_has_names(&error.e, "org.freedesktop.NetworkManager.PermissionDenied",
                                                SD_BUS_ERROR_ACCESS_DENIED, nullptr);
    lastCallError_ = refused ? kErrorAccessDenied : kErrorGenFailure;
    return false;
  }

  bool addAndActivate(const std::string& ssid, const Dot11Security& security, const std::string& device,
                      const std::string& accessPointPath, Message& reply) {
    DWORD access = 0;
    std::string reason;
    securitySettings(access, reason);
    // Stored by NetworkManager for every user when this one may; else the key stays with
    // this program's agent and the profile is this user's alone.
    const bool system = access == kWlanWriteAccess;
    Message request;
    sd_bus_message* m = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &request.m, kService, kManagerPath, kManager,
                                           "AddAndActivateConnection2");
    m = request.m;
    const std::string id = ssid;
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sa{sv}}");
    if (r >= 0 && system)
      r = sd_bus_message_append(m, "{sa{sv}}", "connection", 2, "type", "s", "802-11-wireless", "id", "s", id.c_str());
    else if (r >= 0)
      r = sd_bus_message_append(m, "{sa{sv}}", "connection", 3, "type", "s", "802-11-wireless", "id", "s", id.c_str(),
                                "permissions", "as", 1, ownerPermission().c_str());
    if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sa{sv}");
    if (r >= 0) r = sd_bus_message_append(m, "s", "802-11-wireless");
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", "ssid");
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', "ay");
    if (r >= 0) r = sd_bus_message_append_array(m, 'y', ssid.data(), ssid.size());
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_append(m, "{sv}", "mode", "s", "infrastructure");
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (const char* keyMgmt = keyManagement(security); keyMgmt && r >= 0) {
      const bool wep = std::string_view(keyMgmt) == "none";
      const std::uint32_t flags = system ? 0 : 1;  // NM_SETTING_SECRET_FLAG_AGENT_OWNED
      r = sd_bus_message_append(m, "{sa{sv}}", kWifiSecurity, 2, "key-mgmt", "s", keyMgmt,
                                wep ? "wep-key-flags" : "psk-flags", "u", flags);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_append(m, "oo", device.c_str(), accessPointPath.c_str());
    if (r >= 0) r = sd_bus_message_append(m, "a{sv}", 0);
    if (r < 0) {
      lastCallError_ = kErrorGenFailure;
      return false;
    }
    return send(request, reply);
  }

  static std::string ownerPermission() {
    const passwd* user = getpwuid(geteuid());
    return std::string("user:") + (user ? user->pw_name : std::to_string(geteuid())) + ":";
  }

  // The strongest access point of the SSID that the device sees now.
  bool strongestAccessPoint(const std::string& device, const std::string& ssid, std::string& path,
                            SeenAccessPoint& strongest) {
    if (!watching(device)) return false;
    bool found = false;
    for (const auto& [apPath, seen] : accessPoints_[device])
      if (seen.properties.ssid == ssid && (!found || seen.properties.strength > strongest.properties.strength)) {
        path = apPath;
        strongest = seen;
        found = true;
      }
    return found;
  }

  // Saved Wi-Fi profiles with that SSID and name (either may be left open).
  std::vector<std::string> profilesOf(const std::optional<std::string>& ssid, const std::optional<std::string>& id) {
    std::vector<std::string> found;
    Message list;
    if (!call(kSettingsPath, kSettings, "ListConnections", list, nullptr)) return found;
    std::vector<std::string> paths;
    if (sd_bus_message_enter_container(list.m, 'a', "o") < 0) return found;
    const char* path = nullptr;
    while (sd_bus_message_read_basic(list.m, 'o', &path) > 0) paths.emplace_back(path);
    for (const std::string& candidate : paths) {
      std::string type, name, octets;
      if (!profileIdentity(candidate, type, name, octets) || type != "802-11-wireless") continue;
      if ((!ssid || *ssid == octets) && (!id || *id == name)) found.push_back(candidate);
    }
    return found;
  }

  std::string ssidOf(const std::string& profile) {
    std::string type, name, octets;
    profileIdentity(profile, type, name, octets);
    return octets;
  }

  // connection.type, connection.id and 802-11-wireless.ssid of a saved profile.
  bool profileIdentity(const std::string& path, std::string& type, std::string& name, std::string& ssid) {
    Message reply;
    if (!call(path, kConnection, "GetSettings", reply, nullptr)) return false;
    sd_bus_message* m = reply.m;
    return readSettings(m, [&](std::string_view section, std::string_view key) {
             if (section == "connection" && key == "type") return readBytes(m, type);
             if (section == "connection" && key == "id") return readBytes(m, name);
             if (section == "802-11-wireless" && key == "ssid") return readBytes(m, ssid);
             return sd_bus_message_skip(m, "v");
           }) >= 0;
  }

  // The device's access points, read once and then kept up to date from the signals.
  bool watching(const std::string& device) {
    if (accessPoints_.count(device)) return true;
    if (!strengthSlot_) {
      const std::string properties = std::string("type='signal',sender='") + kService + "',interface='" + kProperties +
                                     "',member='PropertiesChanged',arg0='" + kAccessPoint + "'";
      const std::string legacy = std::string("type='signal',sender='") + kService + "',interface='" + kAccessPoint +
                                 "',member='PropertiesChanged'";
      sd_bus_add_match(bus_, &strengthSlot_, properties.c_str(), onAccessPointChanged, this);
      sd_bus_add_match(bus_, &legacyStrengthSlot_, legacy.c_str(), onAccessPointChanged, this);
      sd_bus_match_signal(bus_, &addedSlot_, kService, nullptr, kWireless, "AccessPointAdded", onAccessPointAdded,
                          this);
      sd_bus_match_signal(bus_, &removedSlot_, kService, nullptr, kWireless, "AccessPointRemoved",
                          onAccessPointRemoved, this);
    }
    Message reply;
    if (!call(device, kProperties, "Get", reply, "ss", kWireless, "AccessPoints")) return false;
    std::vector<std::string> paths;
    if (sd_bus_message_enter_container(reply.m, 'v', "ao") < 0 || sd_bus_message_enter_container(reply.m, 'a', "o") < 0)
      return false;
    const char* path = nullptr;
    while (sd_bus_message_read_basic(reply.m, 'o', &path) > 0) paths.emplace_back(path);
    auto& seen = accessPoints_[device];
    for (const std::string& apPath : paths) readAccessPointInto(seen, apPath);
    return true;
  }

  void readAccessPointInto(std::map<std::string, SeenAccessPoint>& seen, const std::string& path) {
    Message reply;
    SeenAccessPoint accessPoint;
    if (call(path, kProperties, "GetAll", reply, "s", kAccessPoint) && readAccessPoint(reply.m, accessPoint) >= 0)
      seen[path] = accessPoint;
  }

  static int onAccessPointChanged(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* joining = static_cast<NetworkManagerJoining*>(self);
    if (std::string_view(sd_bus_message_get_interface(m)) == kProperties &&
        sd_bus_message_skip(m, "s") < 0)
      return 0;
    const std::string path = sd_bus_message_get_path(m);
    for (auto& [device, seen] : joining->accessPoints_) {
      auto found = seen.find(path);
      if (found != seen.end()) readAccessPoint(m, found->second);
    }
    return 0;
  }

  static int onAccessPointAdded(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* joining = static_cast<NetworkManagerJoining*>(self);
    const char* path = nullptr;
    auto found = joining->accessPoints_.find(sd_bus_message_get_path(m));
    if (found != joining->accessPoints_.end() && sd_bus_message_read(m, "o", &path) > 0)
      joining->readAccessPointInto(found->second, path);
    return 0;
  }

  static int onAccessPointRemoved(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* joining = static_cast<NetworkManagerJoining*>(self);
    const char* path = nullptr;
    auto found = joining->accessPoints_.find(sd_bus_message_get_path(m));
    if (found != joining->accessPoints_.end() && sd_bus_message_read(m, "o", &path) > 0) found->second.erase(path);
    return 0;
  }

  static int onStateChanged(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* joining = static_cast<NetworkManagerJoining*>(self);
    std::uint32_t state = 0, old = 0, reason = 0;
    if (sd_bus_message_read(m, "uuu", &state, &old, &reason) < 0) return 0;
    joining->stateChanged(sd_bus_message_get_path(m), state, old, reason);
    return 0;
  }

  void stateChanged(const std::string& device, std::uint32_t state, std::uint32_t old, std::uint32_t reason) {
    if (!attempt_ || attempt_->device != device) return;
    if (state == kStateNeedAuth) attempt_->askedForKey = true;
    // Leaving an earlier connection (110 to 30) is not the attempt failing; a fall back from
    // one of its own steps is.
    const bool fellBack = state == kStateDisconnected && old >= kStatePrepare && old < kStateActivated;
    if (state == kStateActivated) {
      endAttempt(true);
    } else if (state == kStateFailed || fellBack) {
      lastReason_ = reason;
      endAttempt(false, true);
    }
  }

  WlanJoinResult failureOf(std::uint32_t reason) const {
    const bool keyProblem = reason == kReasonNoSecrets || reason == kReasonSupplicantDisconnect ||
                            reason == kReasonSupplicantFailed || reason == kReasonSupplicantTimeout;
    if (reason == kReasonSsidNotFound) return WlanJoinResult::outOfRange;
    if (keyProblem && attempt_->keyRefused) return WlanJoinResult::wrongKey;
    if (reason == kReasonNoSecrets && !attempt_->keyGiven) return WlanJoinResult::noKey;
    if (keyProblem && attempt_->askedForKey) return WlanJoinResult::wrongKey;
    return WlanJoinResult::failed;
  }

  // Ends the attempt; a notification only when NetworkManager settled it (not a cancel).
  void endAttempt(bool connected, bool settled = false) {
    Notification outcome{connected ? wlan_notification_acm_connection_complete
                                   : wlan_notification_acm_connection_attempt_fail,
                         attempt_->interfaceGuid, {}};
    outcome.data.wlanConnectionMode = attempt_->mode;
    outcome.data.strProfileName = attempt_->profileName;
    outcome.data.dot11Ssid = attempt_->ssid;
    if (!connected) {
      outcome.data.wlanReasonCode = lastReason_;
      outcome.data.result = failureOf(lastReason_);
      if (outcome.data.result == WlanJoinResult::failed) outcome.data.reasonText = utf8ToCp1252(reasonText(lastReason_));
      if (!attempt_->createdProfile.empty()) {
        Message reply;
        call(attempt_->createdProfile, kConnection, "Delete", reply, nullptr);
      }
    }
    attempt_.reset();
    if ((connected || settled) && notifications_) notifications_->push_back(outcome);
  }

  // Only NetworkManager itself may ask this agent for a key.
  bool fromNetworkManager(sd_bus_message* m) {
    Message reply;
    Error error;
    const char* owner = nullptr;
    if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetNameOwner", &error.e, &reply.m, "s", kService) < 0 ||
        sd_bus_message_read(reply.m, "s", &owner) <= 0)
      return false;
    const char* sender = sd_bus_message_get_sender(m);
    return sender && std::strcmp(sender, owner) == 0;
  }

  static int onNothingToDo(sd_bus_message* m, void* self, sd_bus_error* error) {
    auto* joining = static_cast<NetworkManagerJoining*>(self);
    if (!joining->fromNetworkManager(m))
      return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "only NetworkManager may call this agent");
    return sd_bus_reply_method_return(m, "");
  }

  static int onGetSecrets(sd_bus_message* m, void* self, sd_bus_error* error) {
    auto* joining = static_cast<NetworkManagerJoining*>(self);
    if (!joining->fromNetworkManager(m))
      return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "only NetworkManager may call this agent");
    return joining->getSecrets(m, error);
  }

  int getSecrets(sd_bus_message* m, sd_bus_error* error) {
    std::string ssid, keyMgmt;
    const int r = readSettings(m, [&](std::string_view section, std::string_view key) {
      if (section == "802-11-wireless" && key == "ssid") return readBytes(m, ssid);
      if (section == kWifiSecurity && key == "key-mgmt") return readBytes(m, keyMgmt);
      return sd_bus_message_skip(m, "v");
    });
    const char *path = nullptr, *setting = nullptr;
    std::uint32_t flags = 0;
    if (r < 0 || sd_bus_message_read(m, "os", &path, &setting) < 0 || sd_bus_message_skip(m, "as") < 0 ||
        sd_bus_message_read(m, "u", &flags) < 0)
      return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "unreadable request");
    const bool again = (flags & kRequestNew) != 0;
    if (attempt_ && attempt_->ssid.uSSIDLength == ssid.size() && ssidOctets(attempt_->ssid) == ssid) {
      attempt_->askedForKey = true;
      if (again && attempt_->keyGiven) attempt_->keyRefused = true;
    }
    Secret typed, utf8;
    DOT11_SSID named;
    setSsid(named, ssid);
    // A key that was refused is not asked again inside the same attempt: the user hears that
    // it was wrong and tries again.
    const bool refused = attempt_ && attempt_->keyRefused;
    if (std::string_view(setting) != kWifiSecurity || !(flags & kAllowInteraction) || refused || !keyRequest_ ||
        !keyRequest_(named, again, typed, keyContext_) || !secretToUtf8(typed, utf8))
      return sd_bus_error_set(error, "org.freedesktop.NetworkManager.SecretAgent.NoSecrets", "no key");
    if (attempt_) attempt_->keyGiven = true;
    return replyWithKey(m, keyMgmt == "none" ? "wep-key0" : "psk", utf8);
  }

  static int replyWithKey(sd_bus_message* m, const char* name, const Secret& key) {
    Message reply;
    int r = sd_bus_message_new_method_return(m, &reply.m);
    if (r >= 0) r = sd_bus_message_sensitive(reply.m);  // its memory is wiped when it goes
    if (r >= 0) r = sd_bus_message_open_container(reply.m, 'a', "{sa{sv}}");
    if (r >= 0) r = sd_bus_message_open_container(reply.m, 'e', "sa{sv}");
    if (r >= 0) r = sd_bus_message_append(reply.m, "s", kWifiSecurity);
    if (r >= 0) r = sd_bus_message_open_container(reply.m, 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_open_container(reply.m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(reply.m, "s", name);
    if (r >= 0) r = sd_bus_message_open_container(reply.m, 'v', "s");
    if (r >= 0) {
      char text[Secret::kCapacity + 1] = {};
      std::memcpy(text, key.view().data(), key.size());
      r = sd_bus_message_append_basic(reply.m, 's', text);
      wipeBytes(text, sizeof text);
    }
    for (int i = 0; i < 5 && r >= 0; ++i) r = sd_bus_message_close_container(reply.m);
    if (r >= 0) r = sd_bus_send(nullptr, reply.m, nullptr);
    return r < 0 ? r : 1;
  }

  sd_bus* bus_;
  std::function<std::string(const GUID&)> devicePath_;
  std::optional<Attempt> attempt_;
  std::map<std::string, std::map<std::string, SeenAccessPoint>> accessPoints_;  // device -> path -> AP
  std::vector<Notification>* notifications_ = nullptr;  // while pumping
  WlanKeyRequest keyRequest_ = nullptr;
  void* keyContext_ = nullptr;
  std::uint32_t lastReason_ = 0;
  DWORD lastCallError_ = kErrorGenFailure;
  sd_bus_slot *stateSlot_ = nullptr, *agentSlot_ = nullptr, *strengthSlot_ = nullptr,
              *legacyStrengthSlot_ = nullptr, *addedSlot_ = nullptr, *removedSlot_ = nullptr;
};

}  // namespace

std::unique_ptr<WlanJoinBackend> networkManagerJoining(sd_bus* bus,
                                                       std::function<std::string(const GUID&)> devicePath) {
  return std::make_unique<NetworkManagerJoining>(bus, std::move(devicePath));
}

}  // namespace korali::platform
