// The sound output contract: a waveOut-like device that plays queued PCM buffers in order
// and reports each finished buffer to the main thread as an MM_WOM_DONE message, plus the
// looping tone and the bell of the console.
//
// Backends (KORALI_AUDIO): sdl (default), null (plays nothing, reports buffers done at
// once), wav:PATH (writes exactly the samples queued, in the device format, to a WAV file,
// and reports buffers done at once). When SDL audio cannot open, the null backend is used
// and the program goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/messages/MessageQueue.h"

namespace korali::platform {

struct AudioFormat {
  std::uint32_t sampleRate = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t channels = 0;
};

using AudioDevice = std::uintptr_t;  // 0: none

// waveOut-style result codes.
enum : int {
  AUDIO_OK = 0,
  AUDIO_ERR_BADDEVICEID = 2,
  AUDIO_ERR_NODRIVER = 6,
  AUDIO_ERR_INVALHANDLE = 5,
  AUDIO_ERR_BADFORMAT = 32,
};

constexpr int AUDIO_MAPPER = -1;  // the default device

int audioDeviceCount();
std::string audioDeviceName(int id);  // code page 1252

// Opens a device for the format. Every buffer written later is reported done by posting
// Message{callbackWindow, MM_WOM_DONE, device, tag} from any thread.
int openAudioDevice(int deviceId, const AudioFormat& format, WindowHandle callbackWindow,
                    AudioDevice& device);

// Queues a buffer; the caller keeps the bytes alive and unchanged until it is reported done.
int writeAudioBuffer(AudioDevice device, const void* data, std::size_t length, std::intptr_t tag);

void resetAudioDevice(AudioDevice device);  // stops at once; every queued buffer is reported done
void closeAudioDevice(AudioDevice device);

// The console's tone: plays a RIFF/WAVE image in memory in a loop, asynchronously, until
// stopLoopingSound. The image is copied.
void playLoopingSound(const std::uint8_t* waveImage, std::size_t length);
void stopLoopingSound();

// MessageBeep(MB_OK): a short tone, or the terminal bell from the terminal console.
void playBell();

}  // namespace korali::platform
