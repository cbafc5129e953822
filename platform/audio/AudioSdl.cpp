// The SDL backend: each device is an SDL audio device whose callback, on SDL's audio
// thread, takes the queued buffers in order and reports each one done as soon as its last
// byte has been handed to SDL. SDL converts the device format to what the sound card takes.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/SoundServers.h"
#include "platform/sdl/SdlLibraries.h"
#include "platform/system/Text.h"

namespace korali::platform::audio {
namespace {

const SdlLibrary* sdl = nullptr;  // loaded by makeSdlBackend

SDL_AudioFormat sdlFormat(std::uint16_t bits) {
  switch (bits) {
    case 8: return AUDIO_U8;
    case 16: return AUDIO_S16LSB;
    default: return AUDIO_S32LSB;
  }
}

// Opens a playing SDL device for the format whose callback is the object's fill method.
template <typename Player>
SDL_AudioDeviceID openSdl(const char* deviceName, const AudioFormat& format, Player* player,
                          std::uint8_t& silence) {
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(format.sampleRate);
  want.format = sdlFormat(format.bitsPerSample);
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = format.sampleRate >= 32000 ? 1024 : 512;  // about 50 ms: a key stops quickly
  want.callback = [](void* self, Uint8* stream, int length) {
    static_cast<Player*>(self)->fill(stream, static_cast<std::size_t>(length));
  };
  want.userdata = player;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = sdl->SDL_OpenAudioDevice(deviceName, 0, &want, &have, 0);
  if (id != 0) {
    silence = have.silence;
    sdl->SDL_PauseAudioDevice(id, 0);
  }
  return id;
}

class SdlDevice final : public Device {
 public:
  explicit SdlDevice(Notify notify) : notify_(std::move(notify)) {}

  bool open(const char* deviceName, const AudioFormat& format) {
    id_ = openSdl(deviceName, format, this, silence_);
    return id_ != 0;
  }

  ~SdlDevice() override {
    if (id_ != 0) sdl->SDL_CloseAudioDevice(id_);  // waits for the callback to end
    reportAll(std::move(queue_));
  }

  void write(const std::uint8_t* data, std::size_t length, std::intptr_t tag) override {
    if (length == 0) return notify_(tag);
    sdl->SDL_LockAudioDevice(id_);
    queue_.push_back({data, length, 0, tag});
    sdl->SDL_UnlockAudioDevice(id_);
  }

  void reset() override {
    sdl->SDL_LockAudioDevice(id_);
    std::deque<Pending> dropped = std::move(queue_);
    queue_.clear();
    sdl->SDL_UnlockAudioDevice(id_);
    reportAll(std::move(dropped));
  }

  // Audio thread, with the device locked.
  void fill(std::uint8_t* stream, std::size_t length) {
    while (length > 0 && !queue_.empty()) {
      Pending& front = queue_.front();
      const std::size_t n = std::min(length, front.length - front.done);
      std::memcpy(stream, front.data + front.done, n);
      stream += n;
      length -= n;
      front.done += n;
      if (front.done == front.length) {
        notify_(front.tag);
        queue_.pop_front();
      }
    }
    std::memset(stream, silence_, length);
  }

 private:
  struct Pending {
    const std::uint8_t* data;
    std::size_t length;
    std::size_t done;
    std::intptr_t tag;
  };

  void reportAll(std::deque<Pending> pending) {
    for (const Pending& p : pending) notify_(p.tag);
  }

  Notify notify_;
  SDL_AudioDeviceID id_ = 0;
  std::uint8_t silence_ = 0;
  std::deque<Pending> queue_;  // guarded by the SDL device lock
};

// A sound of its own device, played once or in a loop: the console's tone and the bell.
class SoundPlayer {
 public:
  SoundPlayer(const WaveImage& image, bool loop)
      : samples_(image.samples, image.samples + image.length), loop_(loop) {
    id_ = openSdl(nullptr, image.format, this, silence_);
  }
  ~SoundPlayer() {
    if (id_ != 0) sdl->SDL_CloseAudioDevice(id_);
  }

  // Audio thread.
  void fill(std::uint8_t* stream, std::size_t length) {
    while (length > 0 && position_ < samples_.size()) {
      const std::size_t n = std::min(length, samples_.size() - position_);
      std::memcpy(stream, samples_.data() + position_, n);
      stream += n;
      length -= n;
      position_ += n;
      if (loop_ && position_ == samples_.size()) position_ = 0;
    }
    std::memset(stream, silence_, length);
  }

 private:
  std::vector<std::uint8_t> samples_;
  bool loop_;
  std::size_t position_ = 0;
  SDL_AudioDeviceID id_ = 0;
  std::uint8_t silence_ = 0;
};

// 120 ms of a soft 880 Hz tone, 8-bit mono at 11,025 samples per second.
std::vector<std::uint8_t> bellSamples() {
  constexpr double kRate = 11025;
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(kRate * 0.12));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(samples.size());
    samples[i] = static_cast<std::uint8_t>(128 + 40 * fade * std::sin(2 * M_PI * 880 * i / kRate));
  }
  return samples;
}

class SdlBackend final : public Backend {
 public:
  ~SdlBackend() override {
    loop_.reset();
    bell_.reset();
    sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  const char* name() const override { return "sdl"; }
  int deviceCount() override { return std::max(0, sdl->SDL_GetNumAudioDevices(0)); }
  std::string deviceName(int id) override {
    const char* name = sdl->SDL_GetAudioDeviceName(id, 0);
    return name ? utf8ToCp1252(name) : std::string();
  }
  std::unique_ptr<Device> open(int deviceId, const AudioFormat& format, Notify notify,
                               int& error) override {
    const char* name = deviceId == AUDIO_MAPPER ? nullptr : sdl->SDL_GetAudioDeviceName(deviceId, 0);
    auto device = std::make_unique<SdlDevice>(std::move(notify));
    if (device->open(name, format)) return device;
    error = AUDIO_ERR_NODRIVER;
    return nullptr;
  }
  void playLoop(const WaveImage& image) override {
    loop_.reset();
    loop_ = std::make_unique<SoundPlayer>(image, true);
  }
  void stopLoop() override { loop_.reset(); }
  void bell() override {
    static const std::vector<std::uint8_t> samples = bellSamples();
    bell_.reset();
    bell_ = std::make_unique<SoundPlayer>(WaveImage{{11025, 8, 1}, samples.data(), samples.size()},
                                          false);
  }

 private:
  std::unique_ptr<SoundPlayer> loop_;
  std::unique_ptr<SoundPlayer> bell_;
};

// ALSA's own error printer, which SDL leaves on: a machine without a sound card would get a
// screenful of "ALSA lib ..." lines, where the program says once that sound is off.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
  // The library SDL loads for itself; kept loaded, so the handler stays with it.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(quietAlsa);
}

// Leaves out the clients of sound servers that are not running, unless the user chose SDL's
// drivers (SDL_AUDIODRIVER).
void chooseSdlDrivers() {
  if (std::getenv("SDL_AUDIODRIVER")) return;
  std::vector<std::string> drivers;
  for (int i = 0, n = sdl->SDL_GetNumAudioDrivers(); i < n; ++i) drivers.emplace_back(sdl->SDL_GetAudioDriver(i));
  const std::string list = sdlDriversToTry(drivers, reachableSoundServers());
  if (!list.empty()) sdl->SDL_SetHint(SDL_HINT_AUDIODRIVER, list.c_str());
}

}  // namespace

// Loading SDL and the libraries it brings takes longer than the voice's own start, so the two
// go side by side; SDL itself is started by the first open, on the main thread.
void prepareSdlBackend() {
  static std::once_flag started;
  std::call_once(started, [] { std::thread([] { (void)sdlLibrary(); }).detach(); });
}

std::unique_ptr<Backend> makeSdlBackend() {
  sdl = sdlLibrary();
  if (!sdl) return nullptr;
  silenceAlsa();
  chooseSdlDrivers();
  if (sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  return std::make_unique<SdlBackend>();
}

}  // namespace korali::platform::audio
