// A small voice made in the test: "a" and "i" are pulse trains at a flat pitch through one
// resonance each, "s" is noise, "_" is silence; every pair unless left out.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korali::synth::testing {

inline constexpr int kRate = 16000;
inline constexpr int kPeriod = 133;  // about 120 Hz
inline constexpr int kHalf = 800;    // samples from a phoneme's middle to the change

// Writes the voice to `path`; `without` names pairs ("a", "i") to leave out.
bool writeTinyVoice(const std::string& path, const std::vector<std::pair<std::string, std::string>>& without = {},
                    double amplitude = 8000);

// The lines, written and flushed, and every sample read back.
std::vector<int16_t> synthesize(const std::string& lines);

// f0 by autocorrelation over 30 ms centred at `seconds`; 0 when unvoiced.
double pitchAt(const std::vector<int16_t>& samples, double seconds, int rate = kRate);

}  // namespace korali::synth::testing
