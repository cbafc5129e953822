// Private contract between the audio front (Audio.cpp) and its backends, one file each.
// The front validates arguments, owns device handles and the record of queued tags; a
// backend only plays. Main thread, except Notify, which a backend may call from its own
// audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"

namespace korali::platform::audio {

// Reports one buffer done; safe from any thread, also after reset.
using Notify = std::function<void(std::intptr_t tag)>;

class Device {
 public:
  virtual ~Device() = default;  // stops playback; buffers still queued are reported done
  // Queues the bytes (kept alive by the caller until reported done).
  virtual void write(const std::uint8_t* data, std::size_t length, std::intptr_t tag) = 0;
  virtual void reset() = 0;  // every queued buffer reported done before it returns
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;
  // False for a backend whose sound goes to a file or nowhere: nobody listens as it plays,
  // so waiting for the time a sound or a pause would take only costs time.
  virtual bool playsInRealTime() const { return true; }
  virtual int deviceCount() = 0;
  virtual std::string deviceName(int id) = 0;  // code page 1252
  // deviceId is AUDIO_MAPPER or a valid id; the format is playable. Null with an AUDIO_ERR
  // code in error when the device cannot open.
  virtual std::unique_ptr<Device> open(int deviceId, const AudioFormat& format, Notify notify,
                                       int& error) = 0;
  virtual void playLoop(const WaveImage& image) = 0;  // the samples are copied
  virtual void stopLoop() = 0;
  virtual void bell() = 0;
};

// Backends. makeSdlBackend gives null when SDL audio cannot start, makeWaveOutBackend (Windows)
// when the program plays nothing.
std::unique_ptr<Backend> makeNullBackend();
std::unique_ptr<Backend> makeCaptureBackend(const std::string& path);
std::unique_ptr<Backend> makeSdlBackend();
void prepareSdlBackend();  // loads SDL's libraries in the background, once; calls nothing of SDL
std::unique_ptr<Backend> makeWaveOutBackend();

// Test-only device names of the null and capture backends (AudioTesting.h).
void setSimulatedDeviceNames(std::vector<std::string> names);
const std::vector<std::string>& simulatedDeviceNames();

}  // namespace korali::platform::audio
