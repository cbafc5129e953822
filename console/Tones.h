// The console's own tones: a square wave of one frequency looped until stopped, the sound
// with which braille typing modes are announced. Main thread.
#pragma once

#include <cstdint>
#include <vector>

namespace korali::console {

// The RIFF/WAVE image of just under one second of the tone: 8-bit mono at 11,025 samples
// per second, levels 96 and 160 around the centre 128. Empty for 0 Hz.
std::vector<std::uint8_t> buildToneImage(std::uint16_t hertz);

void startTone(std::uint16_t hertz);  // loops until stopTone; replaces a tone that plays
void stopTone();

// startTone, 200 ms of pumping, stopTone.
void playTone(std::uint16_t hertz);

}  // namespace korali::console
