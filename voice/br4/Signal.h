// Signal steps of the voice builder: rate change, pitch period, pitch marks, levels.
#pragma once

#include <cstdint>
#include <vector>

namespace korali::br4 {

// Windowed-sinc rate change, low-passed below the lower rate's limit.
std::vector<float> resample(const std::vector<int16_t>& in, int from, int to);

// The pitch period (in samples, with its fraction) over [begin, end) by autocorrelation.
double periodOf(const std::vector<float>& x, int64_t begin, int64_t end, int minLag, int maxLag);

// Marks one period apart from the largest sample within half a period of `anchor`, each moved
// to the largest sample within a sixth of a period of where it was expected; inside [from, to).
std::vector<int64_t> pitchMarks(const std::vector<float>& x, int64_t anchor, int64_t from, int64_t to, int period);

double rmsAround(const std::vector<float>& x, int64_t centre, int halfWidth);

}  // namespace korali::br4
