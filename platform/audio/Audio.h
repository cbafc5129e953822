// The sound output contract: a waveOut-like device that plays queued PCM buffers in order
// and reports each finished buffer to the main thread as an MM_WOM_DONE message, plus the
// looping tone and the bell of the console.
//
// Backends (KORALI_AUDIO): sdl (default; waveout on Windows), null (plays nothing, reports buffers done at
// once), wav:PATH (writes exactly the samples queued, in the device format, to a WAV file,
// and reports buffers done at once). When SDL audio cannot open, the null backend is used
// and the program goes on. The backend is chosen once, at the first call.
//
// The capture file starts empty at the first open of the run. A device opened later with
// the same format appends to it; one opened with another format starts the next file,
// PATH with "-2", "-3", ... put before its extension, so that every file holds samples of
// a single format and nothing is converted. The header gives the exact sizes once the device
// closes or is reset (at the latest when the program ends); while it stays open, it is brought
// up to date at most once a second, together with the bytes queued since, which otherwise go to
// the file in pieces of 128 KB.
//
// Calls are made on the main thread; the buffer-done notices may be posted from the
// backend's own thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/messages/MessageQueue.h"

namespace korali::platform {

struct AudioFormat {
  std::uint32_t sampleRate = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t channels = 0;
  bool operator==(const AudioFormat&) const = default;
};

using AudioDevice = std::uintptr_t;  // 0: none

// waveOut-style result codes.
enum : int {
  AUDIO_OK = 0,
  AUDIO_ERR_BADDEVICEID = 2,
  AUDIO_ERR_NODRIVER = 6,
  AUDIO_ERR_INVALHANDLE = 5,
  AUDIO_ERR_NOMEM = 7,
  AUDIO_ERR_INVALPARAM = 11,
  AUDIO_ERR_BADFORMAT = 32,
  AUDIO_ERR_STILLPLAYING = 33,
};

constexpr int AUDIO_MAPPER = -1;  // the default device

// Starts loading, on a thread of its own, what the chosen backend needs before it can play
// (SDL's libraries), so that the first sound does not wait for it; nothing for the others.
void prepareAudio();

int audioDeviceCount();
std::string audioDeviceName(int id);  // code page 1252

// Formats every backend takes: 8 (unsigned), 16 or 32 (signed) bits, 1 to 8 channels,
// 1 to 384,000 samples per second; others give AUDIO_ERR_BADFORMAT.
bool isPlayableFormat(const AudioFormat& format);

// Opens a device for the format. Every buffer written later is reported done by posting
// Message{callbackWindow, MM_WOM_DONE, device, tag} from any thread.
int openAudioDevice(int deviceId, const AudioFormat& format, WindowHandle callbackWindow,
                    AudioDevice& device);

// Queues a buffer; the caller keeps the bytes alive and unchanged until it is reported done.
// AUDIO_ERR_INVALHANDLE for a device that is not open, AUDIO_ERR_INVALPARAM for no bytes.
int writeAudioBuffer(AudioDevice device, const void* data, std::size_t length, std::intptr_t tag);

// After a buffer was reported done, its tag may be released: AUDIO_ERR_INVALHANDLE when the
// device is not open (also for a notice that outlived its device), AUDIO_ERR_STILLPLAYING
// when a buffer with that tag is still queued on it, else AUDIO_OK.
int unprepareAudioBuffer(AudioDevice device, std::intptr_t tag);

// Whether the device's sound is heard as it plays: false for the null and capture devices
// (and for a device that SDL could not open), whose buffers are done at once. For a device
// that is not open, the backend chosen.
bool audioPlaysInRealTime(AudioDevice device);

void resetAudioDevice(AudioDevice device);  // stops at once; every queued buffer is reported done
void closeAudioDevice(AudioDevice device);  // resets first

// The format and the samples of a RIFF/WAVE image of `length` bytes: "RIFF" at 0 and
// "fmt " at 12 (any case), the format body at 20 (channels at +2, rate at +4, bits at +14),
// then the chunks after the format chunk, up to the end of the RIFF chunk and of the
// image, until one named "data" (any case). Its length is cut to what the image holds.
// False when the image is not such a one.
struct WaveImage {
  AudioFormat format;
  const std::uint8_t* samples = nullptr;
  std::size_t length = 0;
};
bool parseWaveImage(const std::uint8_t* image, std::size_t length, WaveImage& out);

// Pieces of RIFF: a 4-byte chunk name compared without regard to case (upperName in upper
// case), little-endian fields.
bool isChunkName(const std::uint8_t* bytes, const char* upperName);
std::uint32_t readLe32(const std::uint8_t* bytes);
std::uint16_t readLe16(const std::uint8_t* bytes);
AudioFormat readWaveFormat(const std::uint8_t* formatBody);  // at least 16 bytes

// The one walk of RIFF/WAVE bytes to their samples, for images and files alike: "RIFF" at 0
// and "fmt " at 12 (any case) with a body of at least 16 bytes, then the chunks after it up
// to the one named "data" (any case). The source offers readExactly(into, n) and skip(n),
// both false when the bytes are not there; on success it stands at the first sample, and
// the data chunk's length is the one written (the caller cuts it to what there is).
struct WaveHeader {
  AudioFormat format;
  std::uint32_t dataLength = 0;
};
template <typename Source>
std::optional<WaveHeader> readWaveHeader(Source& source) {
  std::uint8_t head[12], chunk[8], body[16];
  if (!source.readExactly(head, 12) || !isChunkName(head, "RIFF")) return std::nullopt;
  if (!source.readExactly(chunk, 8) || !isChunkName(chunk, "FMT ")) return std::nullopt;
  const std::uint32_t formatLength = readLe32(chunk + 4);
  if (formatLength < 16 || !source.readExactly(body, 16) || !source.skip(formatLength - 16)) return std::nullopt;
  for (;;) {
    if (!source.readExactly(chunk, 8)) return std::nullopt;
    const std::uint32_t length = readLe32(chunk + 4);
    if (isChunkName(chunk, "DATA")) return WaveHeader{readWaveFormat(body), length};
    if (!source.skip(length)) return std::nullopt;
  }
}

// Bytes in memory (an image, or a file read whole) as readWaveHeader reads them.
struct WaveBytes {
  const std::uint8_t* at;
  std::size_t left;
  bool readExactly(std::uint8_t* into, std::size_t n) {
    if (n > left) return false;
    std::copy(at, at + n, into);
    return skip(static_cast<std::uint32_t>(n));
  }
  bool skip(std::uint32_t n) {
    if (n > left) return false;
    at += n;
    left -= n;
    return true;
  }
};

// The console's tone: plays a RIFF/WAVE image in memory in a loop, asynchronously, until
// stopLoopingSound. The image is copied; one that parseWaveImage refuses plays nothing. A
// new looping sound replaces the one playing.
void playLoopingSound(const std::uint8_t* waveImage, std::size_t length);
void stopLoopingSound();

// MessageBeep(MB_OK): a short tone, or the terminal bell from the terminal console.
void playBell();

}  // namespace korali::platform
