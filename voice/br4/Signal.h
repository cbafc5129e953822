// Signal steps of the voice builder: rate change, pitch period, pitch marks, levels.
#pragma once

#include <cstdint>
#include <vector>

namespace korali::br4 {

// Windowed-sinc rate change, low-passed below the lower rate's limit.
std::vector<float> resample(const std::vector<int16_t>& in, int from, int to);

// The pitch period (in samples, with its fraction) over [begin, end) by autocorrelation.
double periodOf(const std::vector<float>& x, int64_t begin, int64_t end, int minLag, int maxLag);

// The samples of a window two periods wide centred at `centre`.
std::vector<float> windowAt(const std::vector<float>& x, int64_t centre, int period);

// The point within half a period of `centre` where x looks most like `reference` (a window
// as above), so that every recording of a sound is marked at the same point of its period;
// the largest sample there while there is no reference.
int64_t anchorNear(const std::vector<float>& x, int64_t centre, int period, const std::vector<float>& reference);

// Marks one period apart from `anchor`, each moved to the largest sample within a sixth of a
// period of where it was expected; inside [from, to).
std::vector<int64_t> pitchMarks(const std::vector<float>& x, int64_t anchor, int64_t from, int64_t to, int period);

double rmsAround(const std::vector<float>& x, int64_t centre, int halfWidth);

}  // namespace korali::br4
