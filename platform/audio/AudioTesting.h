// For tests: what the sound output was asked to do, recorded in this process, and the
// choice of backend made again. Main thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/Audio.h"

namespace korali::platform::testing {

enum class AudioCall { Open, Close, Buffer, Reset, LoopStart, LoopStop, Bell };

struct AudioEvent {
  AudioCall call = AudioCall::Open;
  std::string backend{};          // the backend that served it: "null", "wav", "sdl"
  AudioDevice device = 0;         // Open, Close, Buffer, Reset
  int deviceId = 0;               // Open
  AudioFormat format{};           // Open; LoopStart: the image's format
  std::vector<std::uint8_t> bytes{};  // Buffer: the bytes queued; LoopStart: the whole image
  std::intptr_t tag = 0;          // Buffer
  std::size_t pending = 0;        // Close, Reset: buffers still queued (not reported done)
  std::chrono::steady_clock::time_point time{};  // when the call reached the sound output
};

// Recording is off until started (a long run must not keep every sample in memory).
void startAudioRecording();  // clears the record and starts recording
void stopAudioRecording();
std::vector<AudioEvent> audioEvents();
std::vector<AudioEvent> audioEvents(AudioCall call);  // only the events of that kind

// The system's own sound output, which reports buffers done from its own thread: SDL on Linux
// (its "dummy" driver plays at real-time pace), waveOut on Windows (make windows-test points its
// driver at ALSA's null device under Wine).
#ifdef _WIN32
inline constexpr const char* kSystemSound = "waveout";
#else
inline constexpr const char* kSystemSound = "sdl";
#endif

// Chooses the backend again as KORALI_AUDIO would ("sdl", "null", "wav:PATH"); open
// devices and the looping sound are closed first. False for a value it does not know.
bool selectAudioBackend(std::string_view choice);
std::string audioBackendName();  // the backend chosen; "null" after SDL could not start

// The clock the capture backend reads to turn the time between two buffers into silence, and
// to pace its header updates: the steady clock unless set; an empty function sets it back.
void setCaptureClock(std::function<std::chrono::steady_clock::time_point()> clock);

// The devices the null and capture backends list (none unless set).
void setAudioDeviceNames(std::vector<std::string> names);

}  // namespace korali::platform::testing
