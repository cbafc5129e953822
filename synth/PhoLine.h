// One line of phoneme input: "name duration [position% hz]...", ";" starts a comment,
// "#" alone flushes. Parsing never allocates: names point into the line.
#pragma once

#include <cstddef>
#include <string_view>

namespace korali::synth {

inline constexpr std::size_t kMaxPitchPoints = 64;   // per phone
inline constexpr double kMaxDurationMs = 10000.0;   // one phone longer than this is a fault
inline constexpr double kMaxPitchHz = 2000.0;

struct PitchPoint {
  double position = 0;  // percent of the phone's duration, 0..100
  double hz = 0;
};

struct PhoLine {
  enum class Kind { nothing, flush, phone, bad };
  Kind kind = Kind::nothing;
  std::string_view name;
  double durationMs = 0;
  PitchPoint points[kMaxPitchPoints];
  std::size_t pointCount = 0;
  const char* fault = "";  // why a bad line is bad
};

// Parses one line (without its line end) into `out`.
void parsePhoLine(std::string_view line, PhoLine& out);

}  // namespace korali::synth
