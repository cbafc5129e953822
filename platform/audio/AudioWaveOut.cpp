// The waveOut backend: each device is a waveOut device whose buffers are queued in order; the
// driver's callback reports each one done. The console's tone is sndPlaySound's, looping a
// WAV image in memory; the bell is MessageBeep's.
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>

#include <cstring>
#include <iterator>
#include <list>
#include <mutex>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/system/WindowsText.h"

namespace korali::platform::audio {
namespace {

// KSDATAFORMAT_SUBTYPE_PCM, for formats a plain WAVEFORMATEX cannot describe.
constexpr ::GUID kPcmSubtype{0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

WAVEFORMATEXTENSIBLE waveFormat(const AudioFormat& format) {
  WAVEFORMATEXTENSIBLE wave{};
  WAVEFORMATEX& base = wave.Format;
  base.nChannels = format.channels;
  base.nSamplesPerSec = format.sampleRate;
  base.wBitsPerSample = format.bitsPerSample;
  base.nBlockAlign = static_cast<WORD>(format.channels * format.bitsPerSample / 8);
  base.nAvgBytesPerSec = format.sampleRate * base.nBlockAlign;
  if (format.bitsPerSample <= 16 && format.channels <= 2) {
    base.wFormatTag = WAVE_FORMAT_PCM;
  } else {
    base.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    base.cbSize = sizeof wave - sizeof base;
    wave.Samples.wValidBitsPerSample = format.bitsPerSample;
    wave.SubFormat = kPcmSubtype;
  }
  return wave;
}

class WaveOutDevice final : public Device {
 public:
  explicit WaveOutDevice(Notify notify) : notify_(std::move(notify)) {}

  int open(int deviceId, const AudioFormat& format) {
    const WAVEFORMATEXTENSIBLE wave = waveFormat(format);
    const UINT id = deviceId == AUDIO_MAPPER ? WAVE_MAPPER : static_cast<UINT>(deviceId);
    return static_cast<int>(waveOutOpen(&handle_, id, &wave.Format, reinterpret_cast<DWORD_PTR>(&done),
                                        reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION));
  }

  // The driver holds a buffer until its WOM_DONE, also after a reset; the headers and this
  // object stay until every buffer came back (or a second passed), since a close before fails.
  ~WaveOutDevice() override {
    if (!handle_) return;
    reset();
    for (int waited = 0; waited < kReturnWaitMs && !allReturned(); ++waited) Sleep(1);
    releaseDone();
    waveOutClose(handle_);
  }

  void write(const std::uint8_t* data, std::size_t length, std::intptr_t tag) override {
    if (length == 0) return notify_(tag);
    releaseDone();
    std::unique_lock lock(mutex_);
    Pending& pending = queue_.emplace_back();
    pending.tag = tag;
    pending.header.lpData = reinterpret_cast<LPSTR>(const_cast<std::uint8_t*>(data));
    pending.header.dwBufferLength = static_cast<DWORD>(length);
    pending.header.dwUser = reinterpret_cast<DWORD_PTR>(&pending);
    lock.unlock();  // the callback of a buffer played at once takes the lock
    if (waveOutPrepareHeader(handle_, &pending.header, sizeof pending.header) != MMSYSERR_NOERROR ||
        waveOutWrite(handle_, &pending.header, sizeof pending.header) != MMSYSERR_NOERROR) {
      std::lock_guard relock(mutex_);
      pending.returned = true;  // the driver never took it
      reportLocked(pending);    // still reported, as every buffer is
    }
  }

  void reset() override {
    waveOutReset(handle_);
    {
      std::lock_guard lock(mutex_);
      for (Pending& pending : queue_) reportLocked(pending);
    }
    releaseDone();
  }

 private:
  static constexpr int kReturnWaitMs = 1000;

  struct Pending {
    WAVEHDR header{};
    std::intptr_t tag = 0;
    bool reported = false;  // told to the front
    bool returned = false;  // given back by the driver
  };

  // The driver's thread, where no waveOut function may be called.
  static void CALLBACK done(HWAVEOUT, UINT message, DWORD_PTR self, DWORD_PTR parameter, DWORD_PTR) {
    if (message != WOM_DONE) return;
    auto* device = reinterpret_cast<WaveOutDevice*>(self);
    std::lock_guard lock(device->mutex_);
    Pending& pending = *reinterpret_cast<Pending*>(reinterpret_cast<WAVEHDR*>(parameter)->dwUser);
    pending.returned = true;
    device->reportLocked(pending);
  }

  void reportLocked(Pending& pending) {
    if (pending.reported) return;
    pending.reported = true;
    notify_(pending.tag);
  }

  bool allReturned() {
    std::lock_guard lock(mutex_);
    for (const Pending& pending : queue_) {
      if (!pending.returned) return false;
    }
    return true;
  }

  // The headers the driver gave back are unprepared and forgotten; outside the lock, which the
  // callback may be waiting for while the driver holds its own.
  void releaseDone() {
    std::list<Pending> back;
    {
      std::lock_guard lock(mutex_);
      for (auto it = queue_.begin(); it != queue_.end();) {
        const auto next = std::next(it);
        if (it->returned) back.splice(back.end(), queue_, it);
        it = next;
      }
    }
    for (Pending& pending : back) {
      if (pending.header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(handle_, &pending.header, sizeof pending.header);
    }
  }

  Notify notify_;
  HWAVEOUT handle_ = nullptr;
  std::mutex mutex_;
  std::list<Pending> queue_;  // stable addresses: the driver holds pointers into it
};

// A RIFF/WAVE image of the samples, for sndPlaySound.
std::vector<std::uint8_t> waveFile(const WaveImage& image) {
  const WAVEFORMATEX format = waveFormat(image.format).Format;
  std::vector<std::uint8_t> file(44 + image.length);
  auto put32 = [&](std::size_t at, std::uint32_t value) { std::memcpy(&file[at], &value, 4); };
  std::memcpy(&file[0], "RIFF", 4);
  put32(4, static_cast<std::uint32_t>(36 + image.length));
  std::memcpy(&file[8], "WAVEfmt ", 8);
  put32(16, 16);
  std::memcpy(&file[20], &format, 16);
  std::memcpy(&file[36], "data", 4);
  put32(40, static_cast<std::uint32_t>(image.length));
  if (image.length > 0) std::memcpy(&file[44], image.samples, image.length);
  return file;
}

class WaveOutBackend final : public Backend {
 public:
  ~WaveOutBackend() override { stopLoop(); }
  const char* name() const override { return "waveout"; }
  int deviceCount() override { return static_cast<int>(waveOutGetNumDevs()); }
  std::string deviceName(int id) override {
    WAVEOUTCAPSA caps{};
    if (waveOutGetDevCapsA(static_cast<UINT_PTR>(id), &caps, sizeof caps) != MMSYSERR_NOERROR) return {};
    return ansiToCp1252(caps.szPname);
  }
  std::unique_ptr<Device> open(int deviceId, const AudioFormat& format, Notify notify, int& error) override {
    auto device = std::make_unique<WaveOutDevice>(std::move(notify));
    error = device->open(deviceId, format);
    if (error == AUDIO_OK) return device;
    return nullptr;
  }
  // sndPlaySound reads the image while it plays: it stays here until the loop stops.
  void playLoop(const WaveImage& image) override {
    stopLoop();
    loop_ = waveFile(image);
    sndPlaySoundA(reinterpret_cast<LPCSTR>(loop_.data()), SND_MEMORY | SND_ASYNC | SND_LOOP | SND_NODEFAULT);
  }
  void stopLoop() override {
    if (loop_.empty()) return;
    sndPlaySoundA(nullptr, 0);
    loop_.clear();
  }
  void bell() override { MessageBeep(MB_OK); }

 private:
  std::vector<std::uint8_t> loop_;
};

}  // namespace

std::unique_ptr<Backend> makeWaveOutBackend() { return std::make_unique<WaveOutBackend>(); }

}  // namespace korali::platform::audio
