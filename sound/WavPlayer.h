// The WAV player: plays PCM from RIFF/WAVE files and images through the sound device with
// a ring of 16 buffers of 8 KB; buffer-done notices come back through the console window;
// a pending key cuts playback short. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korali {

void wavPlayerStart();
// For a program about to speak: the sound device's libraries start loading in the background,
// so that the first sound need not wait for them.
void prepareSoundDevice();
void wavPlayerStop();

int playFile(const std::string& path);  // 0 played or cut by a key, -1 unusable file, else device error
void playImage(const unsigned char* image);
int playPcm(const unsigned char* samples, std::size_t length, std::uint32_t rate, int bits, int channels);
bool isPlaying();
void stopPlaying();
// Whether the sound device is heard as it plays; false when its sound goes to a file or
// nowhere (KORALI_AUDIO=wav:PATH or null), where a pause is better made of samples.
bool playsInRealTime();
// Queues a pause of that length as silence in the device's format (the built-in voice's,
// 11,025 Hz 8-bit mono, before any sound), neither faster nor cut; no wait.
void playSilence(std::uint32_t milliseconds);
void buildWaveHeader(unsigned char* image, std::uint32_t dataLength, std::uint32_t rate, int bits, int channels);
int outputDevice();
std::vector<std::string> listOutputDevices();
std::pair<bool, int> findOutputDevice(const std::string& name);
std::size_t shortenSpeech(unsigned char* samples, std::size_t length, int bits, std::uint32_t rate);

void setFastPlay(bool on);
bool fastPlay();
void setCutSpeech(bool on);
bool cutSpeech();

}  // namespace korali
