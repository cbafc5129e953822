// Voice builder: turns raw 22,050 Hz speech into the built-in voice's 8-bit 11,025 Hz
// sounds: halved rate, trimmed to the speech, faded at its ends, scaled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korali::voice {

using Samples = std::vector<double>;       // 11,025 Hz, full scale 1.0
using Sound8 = std::vector<uint8_t>;       // 8-bit unsigned, 128 = silence

// Low-pass filter and keep every second sample (22,050 Hz to 11,025 Hz).
Samples halveRate(const std::vector<int16_t>& raw);

// The span from a little before the first to a little after the last sample above the
// noise floor; empty when there is none.
Samples trimSilence(const Samples& sound);

double rmsLevel(const Samples& sound);
double peakLevel(const Samples& sound);

// The largest gain that keeps the sound's peak below clipping, with some headroom.
double unclippedGain(const Samples& sound);

// Scales to the gain (kept below clipping), fades in and out over the given numbers of
// samples so that the first and last samples are near silence, and converts to 8 bits.
Sound8 toSound8(const Samples& sound, double gain, long fadeIn, long fadeOut);

// Drops the samples at silence at the end, and at the start unless `keepStart` (a closure):
// inside a word only a stop's closure is silent.
void trimSilentEnds(Sound8& sound, bool keepStart);

// Appends the low `bytes` bytes of value, least significant first (the files' byte order).
void putLittleEndian(std::string& out, uint32_t value, int bytes);

// A RIFF/WAVE file image (44-byte header) of 8-bit mono 11,025 Hz samples.
std::string waveFile(const Sound8& sound);

}  // namespace korali::voice
