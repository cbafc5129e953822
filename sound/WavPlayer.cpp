// The WAV player: a ring of 16 output buffers of 8 KB on one sound device, opened for the
// format of the sound being played and reopened when it changes. Buffer-done notices come
// back through the console's MM_WOM_DONE slot, so the in-flight count is only changed on
// the main thread, while it pumps messages.
#include "sound/WavPlayer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include "console/Console.h"
#include "platform/audio/Audio.h"
#include "platform/messages/MessageQueue.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/system/Text.h"
#include "settings/ConfigStore.h"
#include "settings/ProfileFile.h"

namespace korali {
namespace {

constexpr int kBufferCount = 16;
constexpr std::size_t kBufferSize = 8192;
constexpr std::size_t kMinimumPlay = 256;  // shorter buffers are padded with silence
constexpr std::size_t kDeviceNameSize = 81;

struct Player {
  int deviceId = platform::AUDIO_MAPPER;
  platform::AudioDevice device = 0;
  platform::AudioFormat format;  // all 0 at start: the first sound opens the device
  std::array<std::array<std::uint8_t, kBufferSize>, kBufferCount> blocks{};
  std::array<bool, kBufferCount> queued{};  // written and not yet reported done
  int next = 0;  // ring position of the next buffer to fill
  int inFlight = 0;
  std::array<std::uint8_t, kBufferSize> cutBuffer{};  // shortened copy; the caller's bytes stay
  bool fastPlay = false;
  bool cutSpeech = false;
};

Player player;

std::uint8_t silenceOf(const platform::AudioFormat& format) {
  return format.bitsPerSample == 8 ? 128 : 0;
}

bool isMono8(const platform::AudioFormat& format) {
  return format.bitsPerSample == 8 && format.channels == 1;
}

std::string unprepareErrorText(int code) {
  switch (code) {
    case 5: return "Specified device handle is invalid.";
    case 6: return "No device driver is present.";
    case 7: return "Unable to allocate or lock memory.";
    case 33: return "The data block pointed to by the pwh parameter is still in queue";
    default: return {};
  }
}

// MM_WOM_DONE: wParam the device, lParam the buffer number (1 to 16).
void onBufferDone(platform::WindowHandle, std::uintptr_t wParam, std::intptr_t lParam) {
  if (lParam < 1 || lParam > kBufferCount) return;
  const int result = platform::unprepareAudioBuffer(wParam, lParam);
  if (result != platform::AUDIO_OK) {
    const std::string text = unprepareErrorText(result);
    std::cout.flush();
    console::writeText(text.data(), text.size());
    char line[128];
    console::readLine(line, sizeof line);
  }
  // Only a buffer that was queued is counted off, so a stray notice cannot make the ring
  // reuse a block the device still plays.
  bool& queued = player.queued[static_cast<std::size_t>(lParam - 1)];
  if (queued) player.inFlight = std::max(0, player.inFlight - 1);
  queued = false;
}

int openDevice() {
  console::setWaveDoneHandler(onBufferDone);
  console::ensureConsoleWindow();  // the notices need the window to arrive at
  return platform::openAudioDevice(player.deviceId, player.format, console::consoleWindow(),
                                   player.device);
}

void closeDevice() {
  if (player.device == 0) return;
  platform::closeAudioDevice(player.device);
  player.device = 0;
}

void waitUntilPlayed() {
  while (isPlaying()) platform::waitMessage();
}

int setFormat(const platform::AudioFormat& format) {
  if (format != player.format) {
    waitUntilPlayed();
    closeDevice();
  }
  player.format = format;
  return player.device == 0 ? openDevice() : platform::AUDIO_OK;
}

bool queuePiece(const std::uint8_t* source, std::size_t n) {
  for (int i = 0; i < 40 && player.inFlight >= kBufferCount; ++i) {
    console::pumpMessages();
    console::sleepAndPump(50);
  }
  if (player.inFlight >= kBufferCount) return false;

  const int number = player.next;
  player.next = (player.next + 1) % kBufferCount;
  ++player.inFlight;

  n = std::min(n, kBufferSize);
  auto& block = player.blocks[static_cast<std::size_t>(number)];
  const std::size_t length = std::max(n, kMinimumPlay);
  if (n < kMinimumPlay) std::fill(block.begin() + n, block.begin() + kMinimumPlay, silenceOf(player.format));
  std::memcpy(block.data(), source, n);
  // Ends a clip on the centre line so that the next one starts without a click.
  if (isMono8(player.format) && n > 0 && n != kBufferSize) block[n - 1] = 128;

  bool& queued = player.queued[static_cast<std::size_t>(number)];
  queued = true;
  if (platform::writeAudioBuffer(player.device, block.data(), length, number + 1) != platform::AUDIO_OK) {
    queued = false;
    player.next = number;
    --player.inFlight;
    return false;
  }
  return true;
}

// The index of the largest sample in [from, to] (to cut at n - 1); the first wins ties, and
// a window without any sample above 0 gives its first position, so the walk always advances.
std::size_t peakIn(const std::uint8_t* s, std::size_t from, std::size_t to, std::size_t n) {
  to = std::min(to, n - 1);
  std::size_t best = from;
  for (std::size_t i = from; i <= to; ++i) {
    if (s[i] > s[best]) best = i;
  }
  return best;
}

// "c:\som\a.wav" -> "c:\som\rapido\a.wav"; the separator of the path is kept.
std::string fastCopyPath(const std::string& path) {
  const auto cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return "rapido\\" + path;
  return path.substr(0, cut + 1) + "rapido" + path[cut] + path.substr(cut + 1);
}

// A sound file read whole: the voices play the same clips again and again, and the kept
// copy saves opening and reading each one every time.
class WavFile {
 public:
  explicit WavFile(const std::string& path) : bytes_(platform::readKeptFile(path)) {
    if (bytes_) rest_ = {reinterpret_cast<const std::uint8_t*>(bytes_->data()), bytes_->size()};
  }
  bool isOpen() const { return bytes_ != nullptr; }
  platform::WaveBytes& bytes() { return rest_; }

  // At most n of the bytes left, taken; the pointer stays valid while the file lives.
  std::pair<const std::uint8_t*, std::size_t> take(std::size_t n) {
    const std::uint8_t* at = rest_.at;
    n = std::min(n, rest_.left);
    rest_.skip(static_cast<std::uint32_t>(n));
    return {at, n};
  }

 private:
  std::shared_ptr<const std::string> bytes_;
  platform::WaveBytes rest_{nullptr, 0};
};

// Pieces of at most 8 KB; data longer than that never ends with a piece under 256 bytes.
std::size_t pieceLength(std::size_t remaining) {
  if (remaining > kBufferSize && remaining < kBufferSize + kMinimumPlay) return kBufferSize - kMinimumPlay;
  return std::min(remaining, kBufferSize);
}

int playData(WavFile& file, const platform::AudioFormat& format, std::uint32_t remaining) {
  while (remaining > 0) {
    const std::size_t want = pieceLength(remaining);
    const auto [samples, got] = file.take(want);
    if (got == 0) return -1;
    const int result = playPcm(samples, got, format.sampleRate,
                               format.bitsPerSample, format.channels);
    if (result != 0) return result;
    if (console::keyPressed()) return 0;
    remaining -= static_cast<std::uint32_t>(got);
  }
  return 0;
}

int playOpenFile(WavFile& file) {
  const std::optional<platform::WaveHeader> header = platform::readWaveHeader(file.bytes());
  return header ? playData(file, header->format, header->dataLength) : -1;
}

}  // namespace

void prepareSoundDevice() { platform::prepareAudio(); }

void wavPlayerStart() {
  player.fastPlay = false;
  player.cutSpeech = false;
  player.deviceId = platform::AUDIO_MAPPER;
  std::string name;
  getPrivateProfileString("TRADUTOR", "SAIDADEAUDIO", "", name, kDeviceNameSize, configFilePath());
  if (name.empty()) return;
  if (const auto [found, id] = findOutputDevice(name); found) player.deviceId = id;
}

void wavPlayerStop() {
  stopPlaying();
  closeDevice();
  console::setWaveDoneHandler(nullptr);
  player.format = {};
  player.inFlight = 0;
  player.next = 0;
  player.queued = {};
}

int playFile(const std::string& path) {
  if (console::keyPressed()) {
    stopPlaying();
    return 0;
  }
  if (player.cutSpeech) {
    const std::string fast = fastCopyPath(path);
    if (platform::fileExists(fast)) {
      player.cutSpeech = false;
      const int result = playFile(fast);
      player.cutSpeech = true;
      return result;
    }
  }
  int result = -1;
  {
    WavFile file(path);
    if (!file.isOpen()) return -1;
    result = playOpenFile(file);
  }
  waitUntilPlayed();
  return result;
}

void playImage(const unsigned char* image) {
  if (!image || !platform::isChunkName(image, "RIFF")) return;
  platform::WaveImage wave;
  // Images are built in memory by this system: their RIFF length says how long they are.
  if (!platform::parseWaveImage(image, std::size_t{platform::readLe32(image + 4)} + 8, wave)) return;
  playPcm(wave.samples, wave.length, wave.format.sampleRate, wave.format.bitsPerSample,
          wave.format.channels);
}

namespace {

// Until a buffer is free or a key is pressed. The pump comes first: a device that is a file
// has reported its buffers done already.
void waitForFreeBuffer() {
  while (!console::keyPressed() && player.inFlight >= kBufferCount) console::sleepAndPump(10);
}

}  // namespace

int playPcm(const unsigned char* samples, std::size_t length, std::uint32_t rate, int bits, int channels) {
  if (player.fastPlay) rate = static_cast<std::uint32_t>(std::min<std::uint64_t>(rate * std::uint64_t{3} / 2, UINT32_MAX));
  // Only 8- and 16-bit mono sound can be shortened; 16-bit turns into 8-bit on the way.
  const bool cut = player.cutSpeech && channels == 1 && (bits == 8 || bits == 16);
  const int deviceBits = cut ? 8 : bits;
  const platform::AudioFormat format{rate, static_cast<std::uint16_t>(std::clamp(deviceBits, 0, 0xFFFF)),
                                     static_cast<std::uint16_t>(std::clamp(channels, 0, 0xFFFF))};
  if (const int result = setFormat(format); result != 0) return result;

  for (std::size_t done = 0; done < length;) {
    waitForFreeBuffer();
    if (console::keyPressed()) {
      stopPlaying();
      return 0;
    }
    const std::size_t piece = std::min(length - done, kBufferSize);
    if (cut) {
      std::memcpy(player.cutBuffer.data(), samples + done, piece);
      queuePiece(player.cutBuffer.data(), shortenSpeech(player.cutBuffer.data(), piece, bits, rate));
    } else {
      queuePiece(samples + done, piece);
    }
    done += piece;
  }
  return 0;
}

bool playsInRealTime() { return platform::audioPlaysInRealTime(player.device); }

void playSilence(std::uint32_t milliseconds) {
  const platform::AudioFormat voice{11025, 8, 1};
  const platform::AudioFormat format = player.format.sampleRate != 0 ? player.format : voice;
  if (setFormat(format) != 0) return;
  const std::size_t frame = std::max<std::size_t>(1, format.channels * (format.bitsPerSample / 8u));
  std::size_t remaining = std::uint64_t{milliseconds} * format.sampleRate / 1000 * frame;
  std::array<std::uint8_t, kBufferSize> silence;
  silence.fill(silenceOf(format));
  while (remaining > 0 && !console::keyPressed()) {
    waitForFreeBuffer();
    // Whole frames; a pause longer than a buffer never ends in a piece short enough to be padded.
    const std::size_t piece = pieceLength(remaining) / frame * frame;
    queuePiece(silence.data(), piece);
    remaining -= piece;
  }
}

bool isPlaying() {
  console::pumpMessages();
  if (console::keyPressed() || player.inFlight == 0) stopPlaying();
  return player.inFlight > 0;
}

void stopPlaying() {
  if (player.device == 0) return;
  if (player.inFlight > 0) platform::resetAudioDevice(player.device);
  console::pumpMessages();
}

void buildWaveHeader(unsigned char* image, std::uint32_t dataLength, std::uint32_t rate, int bits, int channels) {
  const auto put32 = [image](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  const auto put16 = [image](int at, int v) {
    image[at] = static_cast<unsigned char>(v);
    image[at + 1] = static_cast<unsigned char>(v >> 8);
  };
  std::memcpy(image, "RIFF", 4);
  put32(4, dataLength + 36);
  std::memcpy(image + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, channels);
  put32(24, rate);
  put32(28, rate * static_cast<std::uint32_t>(channels) * static_cast<std::uint32_t>(bits / 8));
  put16(32, 1);  // block alignment as the system has always written it (exact for 8-bit mono)
  put16(34, bits);
  std::memcpy(image + 36, "data", 4);
  put32(40, dataLength);
}

int outputDevice() { return player.deviceId; }

std::vector<std::string> listOutputDevices() {
  std::vector<std::string> names;
  const int count = platform::audioDeviceCount();
  for (int id = 0; id < count; ++id) names.emplace_back(platform::trimBlanks(platform::audioDeviceName(id)));
  return names;
}

std::pair<bool, int> findOutputDevice(const std::string& name) {
  const std::vector<std::string> names = listOutputDevices();
  for (std::size_t id = 0; id < names.size(); ++id) {
    if (platform::equalsIgnoringCase(names[id], name)) return {true, static_cast<int>(id)};
  }
  return {false, 0};
}

std::size_t shortenSpeech(unsigned char* samples, std::size_t length, int bits, std::uint32_t rate) {
  std::size_t n = length;
  if (bits == 16) {
    n /= 2;
    for (std::size_t i = 0; i < n; ++i) samples[i] = samples[2 * i + 1] ^ 0x80;
  }
  if (n < 1000) return n;
  const bool voiceRate = rate == 11025;
  const std::size_t start = voiceRate ? 200 : 800;
  const std::size_t gap = voiceRate ? 80 : 320;
  const std::size_t span = voiceRate ? 50 : 200;

  const std::size_t p0 = peakIn(samples, start, start + gap + span, n);
  std::size_t r = p0;
  std::size_t w = p0;
  while (r + 2 * (gap + span) < n) {
    // Of the two periods between three peaks the first is dropped and the second kept.
    const std::size_t p1 = peakIn(samples, r + gap, r + gap + span, n);
    const std::size_t p2 = peakIn(samples, p1 + gap, p1 + gap + span, n);
    std::memmove(samples + w, samples + p1, p2 - p1 + 1);
    w += p2 - p1 + 1;
    r = p2;
  }
  while (w < n && std::abs(samples[w] - 128) > 20 && r < n) samples[w++] = samples[r++];
  return w;
}

void setFastPlay(bool on) { player.fastPlay = on; }
bool fastPlay() { return player.fastPlay; }
void setCutSpeech(bool on) { player.cutSpeech = on; }
bool cutSpeech() { return player.cutSpeech; }

}  // namespace korali
