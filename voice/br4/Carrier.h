// Carrier speech from espeak-ng: a diphone's two phonemes spoken inside a short nonsense word
// at a flat pitch, with where each phoneme begins. Single-threaded; one espeak-ng per process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korali::br4 {

// One of our phonemes as espeak-ng's phonemes (a nasal vowel is two: vowel and nasal).
struct Unit {
  std::string name;                  // ours; "_" is silence
  std::vector<std::string> espeak;   // empty for silence
  bool vowel = false;
  bool voiced = false;
};

// Our phonemes as espeak-ng's Brazilian Portuguese speaks them; false for an unknown name.
bool unitFor(const std::string& name, Unit& unit);

struct Carrier {
  std::vector<int16_t> samples;  // at espeakRate()
  // The middles of the diphone's first and second phoneme and the change between them; a
  // silence's middle is the change.
  int64_t firstMiddle = 0, boundary = 0, secondMiddle = 0;
};

// The carriers' speaking rate in words a minute, unless the builder is given another: on the
// recogniser check, 140 and 120 beat 190 and 100, and 140 makes the smaller voice.
inline constexpr int kCarrierRate = 140;

// Pitch level and range fixed; false when espeak-ng cannot start.
bool startEspeak(int wordsPerMinute);
void stopEspeak();
int espeakRate();
std::string espeakVersion();

// Speaks the carrier of the pair; false (and why) when espeak-ng did not speak the phonemes
// sent, so the cut points could not be trusted.
bool speakCarrier(const Unit& first, const Unit& second, Carrier& out, std::string& why);

}  // namespace korali::br4
