/*
 * Judges from environment variables and socket files alone, without connecting, which sound
 * servers may answer, and turns that into a comma-separated driver list.
 */
#include "platform/audio/SoundServers.h"

#include <sys/stat.h>

#include <cstdlib>

namespace korali::platform::audio {
namespace {

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

std::string valueOr(const char* name, const std::string& otherwise) {
  return isSet(name) ? std::getenv(name) : otherwise;
}

// False for a missing path as well as for a file of another kind.
bool isSocket(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

SoundServers reachableSoundServers() {
  if (!isSet("XDG_RUNTIME_DIR")) return {true, true};
  const std::string folder = std::getenv("XDG_RUNTIME_DIR");
  return {
      .pipewire = isSet("PIPEWIRE_REMOTE") || isSocket(valueOr("PIPEWIRE_RUNTIME_DIR", folder) + "/pipewire-0"),
      .pulseaudio = isSet("PULSE_SERVER") || isSocket(valueOr("PULSE_RUNTIME_PATH", folder + "/pulse") + "/native"),
  };
}

std::string sdlDriversToTry(const std::vector<std::string>& drivers, SoundServers running) {
  std::string list;
  bool leftOut = false;
  for (const std::string& driver : drivers) {
    if (driver == "disk" || driver == "dummy") continue;
    // Only a skip here sets leftOut: for pipewire, alsa, dummy without PipeWire the result is
    // "alsa", but with PipeWire reachable it is empty, although dummy was dropped.
    if ((driver == "pipewire" && !running.pipewire) || (driver == "pulseaudio" && !running.pulseaudio)) {
      leftOut = true;
      continue;
    }
    list += (list.empty() ? "" : ",") + driver;
  }
  return leftOut ? list : std::string();
}

}  // namespace korali::platform::audio
