// Which of SDL's sound drivers are tried: the clients of servers that are not running are left
// out, in SDL's own order, and SDL keeps its own choice when nothing is left out.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/SoundServers.h"

#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"

namespace korali::platform::audio {
namespace {

// Each row pairs SDL's driver list with the servers that run and gives the comma-separated list
// expected back. With neither server running the first list shrinks to "alsa,sndio,dsp": the two
// clients go, the order stays. An empty string means that no client had to be left out. The disk
// and dummy drivers appear in none of the non-empty results, yet their presence alone does not
// make a result non-empty.
TEST(SdlDriversToTry, LeavesOutTheClientsOfServersThatAreNotRunning) {
  const std::vector<std::string> debian{"pipewire", "pulseaudio", "alsa", "sndio", "dsp", "disk", "dummy"};
  const std::vector<std::string> withoutPipewire{"pulseaudio", "alsa", "disk", "dummy"};
  struct Case {
    // A reference, so the lists must outlive the cases; both are declared above the table.
    const std::vector<std::string>& drivers;
    SoundServers running;
    const char* expected;
  };
  // The list without pipewire gives an empty string even though PipeWire is not running: a driver
  // that SDL does not have cannot be left out.
  const Case cases[] = {
      {debian, {.pipewire = true, .pulseaudio = true}, ""},
      {debian, {.pipewire = false, .pulseaudio = false}, "alsa,sndio,dsp"},
      {debian, {.pipewire = false, .pulseaudio = true}, "pulseaudio,alsa,sndio,dsp"},
      {debian, {.pipewire = true, .pulseaudio = false}, "pipewire,alsa,sndio,dsp"},
      {withoutPipewire, {.pipewire = false, .pulseaudio = true}, ""},
      {withoutPipewire, {.pipewire = true, .pulseaudio = false}, "alsa"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sdlDriversToTry(c.drivers, c.running), c.expected)
        << "pipewire " << c.running.pipewire << ", pulseaudio " << c.running.pulseaudio;
  }
}

// A listening socket at the path, as a server leaves it.
void listenAt(const std::string& path) {
  // bind creates the socket file but not the folders above it.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // A fatal assertion returns from this helper only, so the calling test goes on after a failure
  // here.
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The strict comparison keeps one byte for the terminating zero. copy writes none, but the
  // structure was zeroed, so the byte after the path already is one.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  // bind alone makes the socket file, and nothing here accepts connections: the expectations below
  // rest on a socket being at the path. It fails if the path exists already, so a path can be used
  // again only after its file is removed.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  ::close(fd);  // the socket file stays
}

// Saves and clears the variables that point to sound servers, so that the machine's own servers do
// not decide the results, and puts them back after each test.
class ReachableSoundServers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) saved_.push_back(testing::environmentValue(name));
    for (const char* name : kVariables) testing::unsetEnvironment(name);
  }
  void TearDown() override {
    // saved_ was filled in the order of kVariables, so one index serves both. An empty optional
    // stands for a variable that was not set, which is unset again and not set to an empty string.
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) testing::setEnvironment(kVariables[i], *saved_[i]);
      else testing::unsetEnvironment(kVariables[i]);
    }
  }

  static constexpr const char* kVariables[] = {"XDG_RUNTIME_DIR", "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE",
                                               "PULSE_RUNTIME_PATH", "PULSE_SERVER"};
  std::vector<std::optional<std::string>> saved_;
  testing::TempFolder folder_{"sound"};
};

TEST_F(ReachableSoundServers, AreTheOnesWhoseSocketsOrVariablesThereAre) {
  const std::string runtime = folder_.file("run");
  std::filesystem::create_directories(runtime);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> variables;
    std::vector<std::string> sockets;  // under the runtime folder
    SoundServers expected;
  };
  // The expected pair is PipeWire first, then PulseAudio. Without a runtime folder both count as
  // reachable; with one, each needs its socket there, its socket in the folder its own variable
  // gives, or a server named in a variable.
  const Case cases[] = {
      {"no runtime folder", {}, {}, {true, true}},
      {"nothing there", {{"XDG_RUNTIME_DIR", runtime}}, {}, {false, false}},
      {"PulseAudio's socket", {{"XDG_RUNTIME_DIR", runtime}}, {"pulse/native"}, {false, true}},
      {"PipeWire's socket", {{"XDG_RUNTIME_DIR", runtime}}, {"pipewire-0"}, {true, false}},
      {"PipeWire's socket elsewhere",
       {{"XDG_RUNTIME_DIR", runtime}, {"PIPEWIRE_RUNTIME_DIR", folder_.file("pw")}}, {}, {true, false}},
      {"PulseAudio's socket elsewhere",
       {{"XDG_RUNTIME_DIR", runtime}, {"PULSE_RUNTIME_PATH", folder_.file("pa")}}, {}, {false, true}},
      {"servers named", {{"XDG_RUNTIME_DIR", runtime}, {"PULSE_SERVER", "tcp:host"}, {"PIPEWIRE_REMOTE", "x"}}, {}, {true, true}},
  };
  // These two sockets lie outside the runtime folder, so they survive the clearing in the loop.
  // They count only in the rows whose variables lead to their folders; the row "nothing there"
  // finds neither.
  listenAt(folder_.file("pw/pipewire-0"));
  listenAt(folder_.file("pa/native"));
  for (const Case& c : cases) {
    // Removes the sockets of the row before. Otherwise pulse/native would still be there in the
    // row that expects PipeWire alone.
    std::filesystem::remove_all(runtime);
    std::filesystem::create_directories(runtime);
    for (const std::string& socket : c.sockets) listenAt(runtime + "/" + socket);
    for (const auto& [name, value] : c.variables) testing::setEnvironment(name, value);
    const SoundServers found = reachableSoundServers();
    EXPECT_EQ(found.pipewire, c.expected.pipewire) << c.what;
    EXPECT_EQ(found.pulseaudio, c.expected.pulseaudio) << c.what;
    // Unsets what this row set, so that the next one starts from the cleared environment of SetUp.
    for (const auto& [name, value] : c.variables) testing::unsetEnvironment(name);
  }
}

// A file left where a socket was is no server.
TEST_F(ReachableSoundServers, AreNotPlainFilesInTheSocketsPlace) {
  const std::string runtime = folder_.file("run");
  std::filesystem::create_directories(runtime + "/pulse");
  // The same two paths that count when they hold sockets; here only the kind of file differs.
  folder_.write("run/pulse/native", "");
  folder_.write("run/pipewire-0", "");
  testing::setEnvironment("XDG_RUNTIME_DIR", runtime);
  const SoundServers found = reachableSoundServers();
  EXPECT_FALSE(found.pipewire);
  EXPECT_FALSE(found.pulseaudio);
}

}  // namespace
}  // namespace korali::platform::audio
