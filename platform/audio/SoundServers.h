// Which of SDL's sound drivers are worth trying. SDL tries its drivers in turn, and the client
// of a sound server (PipeWire, PulseAudio) whose server is not running fails only after its
// library was loaded and its connection refused: time spent before the first sound for
// nothing. Linux only.
#pragma once

#include <string>
#include <vector>

namespace korali::platform::audio {

struct SoundServers {
  bool pipewire = false;
  bool pulseaudio = false;
};

// The servers a client could reach: the one its environment variable names, or one whose
// socket is in its runtime folder (the user's, or the one its own variable names). Both count as running when that folder is unknown,
// as a client may then look elsewhere.
SoundServers reachableSoundServers();

// SDL's drivers in SDL's order, less the clients of servers that are not running and the
// drivers SDL tries only when named (disk, dummy): the list for SDL_AUDIODRIVER. Empty when
// nothing is left out, so that SDL keeps its own choice.
std::string sdlDriversToTry(const std::vector<std::string>& drivers, SoundServers running);

}  // namespace korali::platform::audio
