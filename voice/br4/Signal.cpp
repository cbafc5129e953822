/*
 * Numeric helpers that keep no state between calls. The builder first resamples a recording and
 * measures its pitch period; anchorNear then picks a point near a phoneme's middle, from which
 * pitchMarks steps outwards in both directions. Windows may reach past a recording's ends, where
 * samples count as zero.
 */
#include "voice/br4/Signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korali::br4 {
namespace {

float at(const std::vector<float>& x, int64_t i) {
  return i >= 0 && i < static_cast<int64_t>(x.size()) ? x[static_cast<std::size_t>(i)] : 0.0f;
}

int64_t largestNear(const std::vector<float>& x, int64_t centre, int64_t reach) {
  int64_t best = centre;
  for (int64_t i = centre - reach; i <= centre + reach; ++i) {
    // Only a strictly larger sample wins, so in pure silence the centre stays and pitch marks fall
    // on an even grid.
    if (at(x, i) > at(x, best)) best = i;
  }
  return best;
}

}  // namespace

std::vector<float> resample(const std::vector<int16_t>& in, int from, int to) {
  const double step = static_cast<double>(from) / to;
  // From 22050 to 16000 Hz step is about 1.378 and cutoff about 0.341, or 7520 Hz, just under half
  // the new rate. When the rate goes up the cutoff stays at 0.47.
  const double cutoff = 0.47 * std::min(1.0, 1.0 / step);  // cycles per input sample
  const int reach = static_cast<int>(std::ceil(16 * step));
  const std::size_t count = static_cast<std::size_t>(static_cast<double>(in.size()) / step);
  std::vector<float> out(count);
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) * step;
    const int64_t centre = static_cast<int64_t>(t);
    double sum = 0;
    for (int64_t k = centre - reach + 1; k <= centre + reach; ++k) {
      if (k < 0 || k >= static_cast<int64_t>(in.size())) continue;
      const double d = t - static_cast<double>(k);
      // At d == 0 the quotient would be 0/0; its limit, 2 * cutoff, is put in when summing.
      const double sinc = d == 0 ? 1.0 : std::sin(2 * std::numbers::pi * cutoff * d) / (std::numbers::pi * d);
      const double window = 0.5 * (1 + std::cos(std::numbers::pi * d / reach));
      sum += in[static_cast<std::size_t>(k)] * (d == 0 ? 2 * cutoff : sinc) * window;
    }
    out[n] = static_cast<float>(sum);
  }
  return out;
}

double periodOf(const std::vector<float>& x, int64_t begin, int64_t end, int minLag, int maxLag) {
  const auto correlation = [&](int lag) {
    double sum = 0, a = 0, b = 0;
    for (int64_t i = begin; i + lag < end; ++i) {
      sum += at(x, i) * at(x, i + lag);
      a += at(x, i) * at(x, i);
      b += at(x, i + lag) * at(x, i + lag);
    }
    // Dividing by the power of both stretches makes lags comparable, although longer ones sum
    // fewer pairs. Silence gives 0.
    return a > 0 && b > 0 ? sum / std::sqrt(a * b) : 0.0;
  };
  int best = minLag;
  for (int lag = minLag; lag <= maxLag; ++lag) {
    // On a tie the shorter lag stays, which favours the period over its multiples.
    if (correlation(lag) > correlation(best)) best = lag;
  }
  const double left = correlation(best - 1), middle = correlation(best), right = correlation(best + 1);
  // The peak of a parabola through the three points gives the fraction: 0.8, 0.9 and 0.86 put it
  // about 0.21 above best.
  const double curve = left - 2 * middle + right;
  return best + (curve != 0 ? 0.5 * (left - right) / curve : 0.0);
}

std::vector<float> windowAt(const std::vector<float>& x, int64_t centre, int period) {
  std::vector<float> out;
  for (int64_t i = centre - period; i <= centre + period; ++i) out.push_back(at(x, i));
  return out;
}

// reference must come from windowAt with the same period, because sample k of the window is read
// at index k + period.
int64_t anchorNear(const std::vector<float>& x, int64_t centre, int period, const std::vector<float>& reference) {
  if (reference.empty()) return largestNear(x, centre, period / 2);
  int64_t best = centre;
  double bestScore = -2;
  for (int64_t shift = centre - period / 2; shift <= centre + period / 2; ++shift) {
    double sum = 0, power = 0;
    for (int64_t k = -period; k <= period; ++k) {
      const double sample = at(x, shift + k);
      sum += sample * reference[static_cast<std::size_t>(k + period)];
      power += sample * sample;
    }
    // Dividing by the loudness lets shape alone decide. The reference's own power is the same for
    // every shift and can be left out.
    const double score = power > 0 ? sum / std::sqrt(power) : -1;
    if (score > bestScore) {
      bestScore = score;
      best = shift;
    }
  }
  return best;
}

std::vector<int64_t> pitchMarks(const std::vector<float>& x, int64_t anchor, int64_t from, int64_t to, int period) {
  std::vector<int64_t> marks;
  // With period 136 the reach is 22, so steps run from 114 to 158 samples. A reach below the
  // period keeps both loops moving on.
  const int64_t reach = std::max(1, period / 6);
  const int64_t first = anchor;
  for (int64_t m = first; m >= from; m = largestNear(x, m - period, reach)) marks.push_back(m);
  std::reverse(marks.begin(), marks.end());
  for (int64_t m = largestNear(x, first + period, reach); m < to; m = largestNear(x, m + period, reach)) {
    marks.push_back(m);
  }
  // The anchor may lie outside the range, having been moved up to half a period, so marks on the
  // wrong side are removed here.
  std::erase_if(marks, [&](int64_t m) { return m < from || m >= to; });
  return marks;
}

double rmsAround(const std::vector<float>& x, int64_t centre, int halfWidth) {
  double power = 0;
  for (int64_t i = centre - halfWidth; i < centre + halfWidth; ++i) power += at(x, i) * at(x, i);
  return std::sqrt(power / (2.0 * halfWidth));
}

}  // namespace korali::br4
