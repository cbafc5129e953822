// The audio front: chooses the backend once, checks every call, hands out device handles
// and keeps, per device, the tags still queued so that a buffer can be released only after
// it was reported done.
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioTesting.h"
#include "platform/system/Notices.h"
#include "platform/system/Text.h"

namespace korali::platform {
namespace {

using audio::Backend;
using testing::AudioCall;
using testing::AudioEvent;

// The backend's name and timing are kept per device, because a device may come from the fallback
// while others come from the chosen backend. `device` is declared last so that it is destroyed
// first, while the mutex and the queue its reports use still exist.
struct DeviceRecord {
  std::string backend;
  bool playsInRealTime = true;
  std::mutex queuedMutex;
  // A multiset, since the same tag may be written again before its first report; each report then
  // takes out one copy.
  std::multiset<std::intptr_t> queued;  // written and not yet reported done
  std::unique_ptr<audio::Device> device;
};

// Empty until the first call that needs it, and empty again after closeEverything.
std::unique_ptr<Backend> backend;
std::unique_ptr<Backend> fallback;  // serves the opens that SDL refuses
std::map<AudioDevice, std::unique_ptr<DeviceRecord>> devices;
AudioDevice nextHandle = 1;  // handles are never reused, so a stale one stays invalid
bool warnedFallback = false;

bool recording = false;
std::vector<AudioEvent> events;

// Takes no lock, so it belongs on the thread that calls the audio functions. The notify callback
// of a device does not record.
void record(AudioEvent event) {
  if (!recording) return;
  event.time = std::chrono::steady_clock::now();
  events.push_back(std::move(event));
}

// The system's own sound output: SDL's on Linux, waveOut on Windows.
#ifdef _WIN32
constexpr std::string_view kSystemBackend = "waveout";
std::unique_ptr<Backend> makeSystemBackend() { return audio::makeWaveOutBackend(); }
void prepareSystemBackend() {}  // waveOut is part of the system
#else
constexpr std::string_view kSystemBackend = "sdl";
std::unique_ptr<Backend> makeSystemBackend() { return audio::makeSdlBackend(); }
void prepareSystemBackend() { audio::prepareSdlBackend(); }
#endif

// Gives nullptr only for a choice it does not know, such as a bare wav: without a path. The system
// backend's name always gets a backend, if need be the silent one, and chosen relies on that. For
// wav:/tmp/a the path passed on is /tmp/a.
std::unique_ptr<Backend> makeBackend(std::string_view choice) {
  if (choice == "null") return audio::makeNullBackend();
  if (choice.starts_with("wav:") && choice.size() > 4) {
    return audio::makeCaptureBackend(std::string(choice.substr(4)));
  }
  if (choice != kSystemBackend) return nullptr;
  if (auto system = makeSystemBackend()) return system;
  noticeToUser(cp1252("Som desligado: o áudio do sistema não iniciou"));
  return audio::makeNullBackend();
}

// Devices go first, then the loop, then the backends that made them. closeAudioDevice erases its
// entry, so taking the first one each time empties the map.
void closeEverything() {
  while (!devices.empty()) closeAudioDevice(devices.begin()->first);
  if (backend) backend->stopLoop();
  backend.reset();
  fallback.reset();
}

void registerExitStep() {
  // Closes the devices before the message queue they post to is destroyed.
  static const bool registered = (std::atexit(closeEverything), true);
  (void)registered;
}

// An empty variable counts as unset.
std::string_view choiceOfEnvironment() {
  const char* value = std::getenv("KORALI_AUDIO");
  return value && *value ? value : kSystemBackend;
}

// Makes the backend at first use and keeps it, so later changes of the environment variable have
// no effect.
Backend& chosen() {
  if (backend) return *backend;
  registerExitStep();
  const std::string_view choice = choiceOfEnvironment();
  const char* value = std::getenv("KORALI_AUDIO");
  backend = makeBackend(choice);
  if (!backend) {
    // Reached only when the variable holds an unknown choice, so `value` is not null here.
    std::fprintf(stderr, "korali: KORALI_AUDIO=%s is not %s, null or wav:PATH; using %s\n", value,
                 kSystemBackend.data(), kSystemBackend.data());
    backend = makeBackend(kSystemBackend);
  }
  return *backend;
}

std::size_t pendingOf(DeviceRecord& rec) {
  std::lock_guard lock(rec.queuedMutex);
  return rec.queued.size();
}

DeviceRecord* find(AudioDevice device) {
  auto it = devices.find(device);
  return it == devices.end() ? nullptr : it->second.get();
}

}  // namespace

bool isPlayableFormat(const AudioFormat& format) {
  const auto bits = format.bitsPerSample;
  return (bits == 8 || bits == 16 || bits == 32) && format.channels >= 1 && format.channels <= 8 &&
         format.sampleRate >= 1 && format.sampleRate <= 384000;
}

// Does nothing once a backend exists or when the environment asks for another one, so a null or
// capture run leaves the system's sound alone.
void prepareAudio() {
  if (!backend && choiceOfEnvironment() == kSystemBackend) prepareSystemBackend();
}

int audioDeviceCount() { return chosen().deviceCount(); }

std::string audioDeviceName(int id) {
  if (id < 0 || id >= audioDeviceCount()) return {};
  return chosen().deviceName(id);
}

// Checks the id and format, opens on the chosen backend, and turns to the silent one when the
// system's backend gives no device. `device` stays 0 on each error, and 0 is never a valid handle.
int openAudioDevice(int deviceId, const AudioFormat& format, WindowHandle callbackWindow,
                    AudioDevice& device) {
  device = 0;
  Backend& primary = chosen();
  if (deviceId != AUDIO_MAPPER && (deviceId < 0 || deviceId >= primary.deviceCount())) {
    return AUDIO_ERR_BADDEVICEID;
  }
  if (!isPlayableFormat(format)) return AUDIO_ERR_BADFORMAT;

  // Taken before the open because the callback carries it; an open that fails uses the number up.
  const AudioDevice handle = nextHandle++;
  auto rec = std::make_unique<DeviceRecord>();
  // The record sits on the heap, so this pointer stays good when its owner moves into the map. It
  // must outlive the device, whose reports go through it.
  DeviceRecord* raw = rec.get();
  audio::Notify notify = [raw, handle, callbackWindow](std::intptr_t tag) {
    {
      std::lock_guard lock(raw->queuedMutex);
      auto it = raw->queued.find(tag);
      // Erasing by iterator removes one copy; erasing by value would drop every queued buffer with
      // this tag.
      if (it != raw->queued.end()) raw->queued.erase(it);
    }
    // Posted after the tag is out of the queue, so whoever receives the message can unprepare the
    // buffer at once without being told it still plays.
    postMessage(Message{callbackWindow, kMmWomDone, handle, tag});
  };
  int error = AUDIO_OK;
  rec->device = primary.open(deviceId, format, notify, error);
  rec->backend = primary.name();
  rec->playsInRealTime = primary.playsInRealTime();
  // Only the system's backend has a fallback; a failure of another one goes back to the caller
  // with its error.
  if (!rec->device && primary.name() == kSystemBackend) {
    if (!warnedFallback) noticeToUser(cp1252("Som desligado: nenhum dispositivo de som abriu"));
    warnedFallback = true;
    if (!fallback) fallback = audio::makeNullBackend();
    // The id belonged to the other backend's list, so the fallback is asked for the default
    // device.
    rec->device = fallback->open(AUDIO_MAPPER, format, notify, error);
    rec->backend = fallback->name();
    rec->playsInRealTime = fallback->playsInRealTime();
  }
  if (!rec->device) return error;
  record({.call = AudioCall::Open, .backend = rec->backend, .device = handle, .deviceId = deviceId,
          .format = format});
  devices.emplace(handle, std::move(rec));
  device = handle;
  return AUDIO_OK;
}

int writeAudioBuffer(AudioDevice device, const void* data, std::size_t length, std::intptr_t tag) {
  DeviceRecord* rec = find(device);
  if (!rec) return AUDIO_ERR_INVALHANDLE;
  if (!data) return AUDIO_ERR_INVALPARAM;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The copy of the bytes is made only for a recording: every buffer of a run passes here.
  if (recording) {
    record({.call = AudioCall::Buffer, .backend = rec->backend, .device = device,
            .bytes = std::vector<std::uint8_t>(bytes, bytes + length), .tag = tag});
  }
  {
    std::lock_guard lock(rec->queuedMutex);
    // Queued before the write, since the backend may report the buffer done before write returns.
    // Inserted afterwards, the tag would miss its report and count as playing for good. The lock
    // ends before the write because the report takes the same mutex.
    rec->queued.insert(tag);
  }
  rec->device->write(bytes, length, tag);
  return AUDIO_OK;
}

// Only answers whether the tag is still queued and changes nothing. A tag written twice stays busy
// until both reports have come, and one never written gives AUDIO_OK.
int unprepareAudioBuffer(AudioDevice device, std::intptr_t tag) {
  DeviceRecord* rec = find(device);
  if (!rec) return AUDIO_ERR_INVALHANDLE;
  std::lock_guard lock(rec->queuedMutex);
  return rec->queued.contains(tag) ? AUDIO_ERR_STILLPLAYING : AUDIO_OK;
}

// For an unknown handle it answers for the chosen backend.
bool audioPlaysInRealTime(AudioDevice device) {
  const DeviceRecord* rec = find(device);
  return rec ? rec->playsInRealTime : chosen().playsInRealTime();
}

void resetAudioDevice(AudioDevice device) {
  DeviceRecord* rec = find(device);
  if (!rec) return;
  // The pending count is taken before the reset, which may empty the queue.
  record({.call = AudioCall::Reset, .backend = rec->backend, .device = device,
          .pending = pendingOf(*rec)});
  rec->device->reset();
}

void closeAudioDevice(AudioDevice device) {
  auto it = devices.find(device);
  if (it == devices.end()) return;
  record({.call = AudioCall::Close, .backend = it->second->backend, .device = device,
          .pending = pendingOf(*it->second)});
  it->second->device.reset();  // reports what was still queued while the record lives
  devices.erase(it);
}

// Ignores case in `bytes` only, so `upperName` must be in capitals. Four bytes must be readable.
bool isChunkName(const std::uint8_t* bytes, const char* upperName) {
  for (int i = 0; i < 4; ++i) {
    if (std::toupper(bytes[i]) != upperName[i]) return false;
  }
  return true;
}

std::uint32_t readLe32(const std::uint8_t* p) {
  // The top byte is cast first because shifting 128 or more by 24 would overflow an int. The bytes
  // 44 AC 00 00 give 44100.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t readLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Needs at least 16 bytes of format chunk body. Rate, bits and channels are passed by position, in
// the order of AudioFormat's fields.
AudioFormat readWaveFormat(const std::uint8_t* body) {
  return {readLe32(body + 4), readLe16(body + 14), readLe16(body + 2)};
}

bool parseWaveImage(const std::uint8_t* image, std::size_t length, WaveImage& out) {
  if (!image || length < 8) return false;
  // The size field leaves out the first 8 bytes: a field of 500 in a 1000-byte image limits the
  // parse to 508. The sum is made in 64 bits so that a field near the 32-bit maximum does not wrap
  // to a tiny size.
  WaveBytes bytes{image, static_cast<std::size_t>(std::min<std::uint64_t>(length, std::uint64_t{readLe32(image + 4)} + 8))};
  const std::optional<WaveHeader> header = readWaveHeader(bytes);
  if (!header) return false;
  // A data length larger than what is left is cut to it. The result points into the image without
  // copying, so the image must stay alive while it is used.
  out = {header->format, bytes.at, std::min<std::size_t>(header->dataLength, bytes.left)};
  return true;
}

void playLoopingSound(const std::uint8_t* waveImage, std::size_t length) {
  Backend& b = chosen();
  WaveImage image;
  const bool playable = parseWaveImage(waveImage, length, image) && isPlayableFormat(image.format);
  AudioEvent event{.call = AudioCall::LoopStart, .backend = b.name(), .format = image.format};
  if (waveImage) event.bytes.assign(waveImage, waveImage + length);
  record(std::move(event));
  // Stops the old loop even when the new image cannot be played, so a bad image leaves silence.
  b.stopLoop();
  if (playable && image.length > 0) b.playLoop(image);
}

void stopLoopingSound() {
  Backend& b = chosen();
  record({.call = AudioCall::LoopStop, .backend = b.name()});
  b.stopLoop();
}

void playBell() {
  Backend& b = chosen();
  record({.call = AudioCall::Bell, .backend = b.name()});
  b.bell();
}

namespace testing {

void startAudioRecording() {
  events.clear();
  recording = true;
}

// The events gathered so far stay readable until the next start clears them.
void stopAudioRecording() { recording = false; }

std::vector<AudioEvent> audioEvents() { return events; }

std::vector<AudioEvent> audioEvents(AudioCall call) {
  std::vector<AudioEvent> out;
  std::copy_if(events.begin(), events.end(), std::back_inserter(out),
               [call](const AudioEvent& e) { return e.call == call; });
  return out;
}

bool selectAudioBackend(std::string_view choice) {
  // Made before anything is closed, so a refused choice leaves the current backend and its devices
  // untouched. An accepted one closes every open device, and their handles turn invalid.
  auto next = makeBackend(choice);
  if (!next) return false;
  registerExitStep();
  closeEverything();
  backend = std::move(next);
  return true;
}

std::string audioBackendName() { return chosen().name(); }

void setAudioDeviceNames(std::vector<std::string> names) {
  audio::setSimulatedDeviceNames(std::move(names));
}

}  // namespace testing
}  // namespace korali::platform
