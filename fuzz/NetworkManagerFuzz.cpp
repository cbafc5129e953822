// NetworkManager's answers as the backend reads them off the bus: a stand-in system bus in
// this process (a thread serving one connection at a time) answers every GetAll,
// GetSettings and GetManagedObjects (or refuses the last) with properties the input chooses:
// names the backend looks for or others, with values of the types it reads and of others,
// lists of any length, objects with the interfaces it reads and others.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <thread>

#include "fuzz/WlanWalk.h"

namespace {

// One table serves both the bus properties and the lower-case keys of connection settings, because
// appendProperties fills both. An entry is picked by a byte modulo the table's length, so adding,
// removing or moving a name changes what stored inputs mean.
const char* const kNames[] = {"Devices", "DeviceType", "Interface", "Driver", "PermHwAddress", "AccessPoints",
                              "ActiveAccessPoint", "ActiveConnection", "State", "SpecificObject", "Id", "Ssid",
                              "HwAddress", "Strength", "Flags", "WpaFlags", "RsnFlags", "Connections", "type",
                              "id", "ssid", "auth-alg", "key-mgmt", "Other"};
const char* const kSections[] = {"connection", "802-11-wireless", "802-11-wireless-security", "ipv4"};
const char* const kInterfaces[] = {"org.freedesktop.NetworkManager.AccessPoint",
                                   "org.freedesktop.NetworkManager.Device.Wireless", "org.example.Other"};
// These must stay well-formed object paths: sd-bus refuses to append a malformed one as type o,
// and the whole answer would turn into an error.
const char* const kPaths[] = {"/", "/org/freedesktop/NetworkManager/Devices/1", "/org/freedesktop/NetworkManager/Devices/2",
                              "/org/freedesktop/NetworkManager/AccessPoint/1", "/org/freedesktop/NetworkManager/AccessPoint/2",
                              "/org/freedesktop/NetworkManager/ActiveConnection/1",
                              "/org/freedesktop/NetworkManager/Settings/1"};

// The input, read a byte at a time; zeros once it is used up.
class Choices {
 public:
  explicit Choices(std::string_view input) : input_(input) {}
  // The cast keeps bytes above 127 from turning negative. Once the input is used up, counts drawn
  // from here are 0, so the loops that build answers add nothing more.
  std::uint8_t next() { return at_ < input_.size() ? static_cast<std::uint8_t>(input_[at_++]) : 0; }
  template <typename T, std::size_t N>
  T pick(T (&from)[N]) { return from[next() % N]; }
  // The first byte gives a length of 0 to 23, then each character takes one byte and falls between
  // 32 (space) and 126 (~).
  std::string text() {  // printable ASCII: sd-bus refuses strings that are not UTF-8
    std::string out(next() % 24, ' ');
    for (char& c : out) c = static_cast<char>(' ' + next() % 95);
    return out;
  }

 private:
  std::string_view input_;
  std::size_t at_ = 0;
};

// Appends exactly one variant, since a dictionary entry of type sv needs one value after its key.
// The result follows sd-bus: negative on failure, which the callers pass up until answer sends an
// error instead.
int appendValue(sd_bus_message* m, Choices& c) {
  int r = 0;
  switch (c.next() % 9) {
    case 0: {
      // Three bytes fill bits 0-7, 8-15 and 24-31, while bits 16-23 stay 0: 0x02, 0x01 and 0x80 in
      // those places give 0x80000102. So both small enumeration values and very large numbers
      // occur.
      std::uint32_t value = c.next() | c.next() << 8 | static_cast<std::uint32_t>(c.next()) << 24;
      return sd_bus_message_append(m, "v", "u", value);
    }
    case 1: return sd_bus_message_append(m, "v", "y", c.next());
    case 2: return sd_bus_message_append(m, "v", "s", c.text().c_str());
    case 3: return sd_bus_message_append(m, "v", "o", c.pick(kPaths));
    case 4: {
      // One byte value repeated 0 to 39 times. Lengths above 32 matter, because walkBackend checks
      // that no SSID comes out longer than that.
      const std::string bytes(c.next() % 40, static_cast<char>(c.next()));
      if ((r = sd_bus_message_open_container(m, 'v', "ay")) < 0) return r;
      if ((r = sd_bus_message_append_array(m, 'y', bytes.data(), bytes.size())) < 0) return r;
      return sd_bus_message_close_container(m);
    }
    case 5: {
      // The variant is opened first and the array inside it second, so the two closes below end
      // the array and then the variant.
      if ((r = sd_bus_message_open_container(m, 'v', "ao")) < 0 || (r = sd_bus_message_open_container(m, 'a', "o")) < 0)
        return r;
      // Zero to four paths. The same path may come more than once, and an empty list is still a
      // complete array.
      for (int n = c.next() % 5; n > 0 && r >= 0; --n) r = sd_bus_message_append(m, "o", c.pick(kPaths));
      if (r < 0 || (r = sd_bus_message_close_container(m)) < 0) return r;
      return sd_bus_message_close_container(m);
    }
    case 6: return sd_bus_message_append(m, "v", "b", c.next() & 1);
    // The 2 is the element count that sd-bus expects before the strings of an array given as
    // arguments.
    case 7: return sd_bus_message_append(m, "v", "as", 2, "x", c.text().c_str());
    default: return sd_bus_message_append(m, "v", "d", 0.5 * c.next());
  }
}

// a{s<entry>}: up to `most` entries, each a key from `keys` and a value from appendValue.
template <std::size_t N, typename AppendValue>
int appendDictionary(sd_bus_message* m, const char* entry, const char* const (&keys)[N], int most, Choices& c,
                     AppendValue appendValue) {
  // The array needs the entry type in braces, while the entry container below takes it bare: sv
  // gives {sv} here and sv there.
  const std::string array = std::string("{") + entry + "}";
  int r = sd_bus_message_open_container(m, 'a', array.c_str());
  // The remainder stops one short of `most`: with 8, a byte of 15 gives 7 entries and a byte of 16
  // gives none. Keys are drawn independently, so one key may appear twice.
  for (int n = c.next() % most; n > 0 && r >= 0; --n) {
    if ((r = sd_bus_message_open_container(m, 'e', entry)) < 0) break;
    if ((r = sd_bus_message_append(m, "s", c.pick(keys))) < 0 || (r = appendValue(m, c)) < 0) break;
    r = sd_bus_message_close_container(m);
  }
  // After a failure the containers stay open. That does no harm to the connection, because answer
  // drops the half-built reply rather than sending it.
  return r < 0 ? r : sd_bus_message_close_container(m);
}

// It has the same shape as appendValue, so it can itself be passed as the value writer for the
// dictionaries of settings sections and of interfaces.
int appendProperties(sd_bus_message* m, Choices& c) { return appendDictionary(m, "sv", kNames, 8, c, appendValue); }

int appendSettings(sd_bus_message* m, Choices& c) {
  return appendDictionary(m, "sa{sv}", kSections, 4, c, appendProperties);
}

// a{oa{sa{sv}}}: objects of kPaths (one may come twice), each with interfaces of kInterfaces.
int appendManagedObjects(sd_bus_message* m, Choices& c) {
  // Up to five objects, each with up to two interfaces.
  int r = sd_bus_message_open_container(m, 'a', "{oa{sa{sv}}}");
  for (int n = c.next() % 6; n > 0 && r >= 0; --n) {
    if ((r = sd_bus_message_open_container(m, 'e', "oa{sa{sv}}")) < 0) break;
    if ((r = sd_bus_message_append(m, "o", c.pick(kPaths))) < 0 ||
        (r = appendDictionary(m, "sa{sv}", kInterfaces, 3, c, appendProperties)) < 0)
      break;
    r = sd_bus_message_close_container(m);
  }
  return r < 0 ? r : sd_bus_message_close_container(m);
}

// Chooses the answer by member name alone; path and interface are not looked at. Hello and
// NameHasOwner take no input bytes, so the fuzzed bytes all go to the property answers. Hello has
// to succeed, as a bus client waits for its unique name before its other calls go out.
void answer(sd_bus* bus, sd_bus_message* call, Choices& c) {
  const char* member = sd_bus_message_get_member(call);
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_return(call, &reply);
  if (r >= 0 && std::strcmp(member, "Hello") == 0) r = sd_bus_message_append(reply, "s", ":1.1");
  else if (r >= 0 && std::strcmp(member, "NameHasOwner") == 0) r = sd_bus_message_append(reply, "b", 1);
  else if (r >= 0 && std::strcmp(member, "GetAll") == 0) r = appendProperties(reply, c);
  else if (r >= 0 && std::strcmp(member, "GetSettings") == 0) r = appendSettings(reply, c);
  else if (r >= 0 && std::strcmp(member, "GetManagedObjects") == 0)
    r = c.next() % 4 != 0 ? appendManagedObjects(reply, c) : -ENOTSUP;
  else r = -ENOTSUP;
  if (r >= 0) {
    sd_bus_send(bus, reply, nullptr);
  } else {
    // Also reached when building a reply failed halfway, so the client gets an answer to its call
    // instead of waiting for its timeout.
    sd_bus_reply_method_errorf(call, SD_BUS_ERROR_UNKNOWN_OBJECT, "no");
  }
  sd_bus_message_unref(reply);
}

// Serves one client connection until it closes.
void serve(int fd, std::string_view input) {
  // One Choices lasts for the whole connection: each answer goes on where the one before stopped,
  // so the order of the client's calls decides which bytes shape which answer.
  Choices choices(input);
  sd_bus* bus = nullptr;
  sd_id128_t id;
  if (sd_bus_new(&bus) < 0) return;
  sd_id128_randomize(&id);
  // Descriptor and server mode must be set before the start, because they decide which side of the
  // handshake this end plays.
  if (sd_bus_set_fd(bus, fd, fd) < 0 || sd_bus_set_server(bus, 1, id) < 0 || sd_bus_start(bus) < 0) {
    sd_bus_unref(bus);
    return;
  }
  while (true) {
    sd_bus_message* m = nullptr;
    const int r = sd_bus_process(bus, &m);
    if (r < 0) break;
    std::uint8_t type = 0;
    // sd_bus_process can make progress without handing out a message, so m may be null even when r
    // is positive.
    if (m && sd_bus_message_get_type(m, &type) >= 0 && type == SD_BUS_MESSAGE_METHOD_CALL) answer(bus, m, choices);
    sd_bus_message_unref(m);
    // Waits only when there was nothing to process. The limit is 2 s in microseconds; running out
    // of it is no error, and the loop just tries again.
    if (r == 0 && sd_bus_wait(bus, 2'000'000) < 0) break;
  }
  sd_bus_flush_close_unref(bus);
}

// Binds once per process and keeps the socket for all inputs, as the path cannot be bound a second
// time. The variable set here is where sd-bus looks for the system bus, so this must run before a
// backend is opened.
int listener() {
  static const int socket = [] {
    const std::string path = korali::fuzz::scratch().file("bus");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 4) == 0;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
    return ok ? fd : -1;
  }();
  return socket;
}

}  // namespace

// The backend lives only inside the if statement, so its connection closes before the join. That
// close ends the loop in serve; a backend still alive at the join would leave both threads
// waiting. The server thread accepts one connection per input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korali::platform;
  const int bus = listener();
  korali::fuzz::check(bus >= 0, "the stand-in bus listens");
  std::thread server([bus, input = korali::fuzz::asText(data, size)] {
    const int client = ::accept4(bus, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) serve(client, input);
  });
  if (const auto backend = openNetworkManagerBackend()) korali::fuzz::walkBackend(*backend);
  server.join();
  return 0;
}
