// korali-voice-distance [RATE] < PAIRS: mel-cepstral distance, after dynamic time warping,
// between two voices saying the same text. Each input line names two raw files (signed
// 16-bit mono at RATE, default 11025): the reference and the voice measured. Prints each
// pair's distance in dB and, last, their mean. Silence at either end is left out; c0 (the
// level) is not compared.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A frame at 11025 Hz has 275 samples and is zero-padded to kFft, which must stay a power of two
// because fft halves it repeatedly.
constexpr int kFft = 512, kBands = 24, kCoefficients = 13;
constexpr double kLowHz = 100, kHighHz = 5000, kSilenceDb = 40;

using Frame = std::vector<double>;

// Samples are taken in the machine's byte order and scaled to -1..1. A lone last byte is dropped,
// and a file that cannot be opened gives an empty vector, which later becomes a NAN distance.
std::vector<double> readRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<double> out;
  for (int16_t s; in.read(reinterpret_cast<char*>(&s), 2);) out.push_back(s / 32768.0);
  return out;
}

// In-place radix-2 transform without scaling; the size must be a power of two.
void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // j counts in bit-reversed order, carrying from the top bit down: for n = 8 it runs 4, 2, 6
  // while i runs 1, 2, 3. The test i < j swaps each pair once; without it the second visit would
  // undo the swap.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

double mel(double hz) { return 2595 * std::log10(1 + hz / 700); }

// Cepstra of the log amplitude in 25 ms frames every 10 ms, and each frame's energy in dB.
std::vector<Frame> cepstra(const std::vector<double>& x, int rate, std::vector<double>& energyDb) {
  const int width = rate / 40, hop = rate / 100;
  std::vector<Frame> frames;
  for (std::size_t at = 0; at + static_cast<std::size_t>(width) <= x.size(); at += static_cast<std::size_t>(hop)) {
    std::vector<std::complex<double>> spectrum(kFft);
    // The small floor keeps the logarithm finite: a frame of zeros gives -100 dB.
    double energy = 1e-10;
    for (int i = 0; i < width; ++i) {
      const double s = x[at + static_cast<std::size_t>(i)];
      energy += s * s;
      spectrum[static_cast<std::size_t>(i)] = s * (0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / (width - 1)));
    }
    fft(spectrum);
    std::vector<double> bands(kBands, 1e-10);
    const double low = mel(kLowHz), high = mel(kHighHz);
    for (int bin = 1; bin < kFft / 2; ++bin) {
      const double m = mel(static_cast<double>(bin) * rate / kFft);
      // Position 0 is kLowHz and 25 is kHighHz; triangle b peaks at b + 1. A bin at 3.25 gives
      // 0.75 of its power to bands[2] and 0.25 to bands[3]. The range tests below drop bins
      // outside the scale and let the outermost triangles take one side only.
      const double position = (m - low) / (high - low) * (kBands + 1);
      const int band = static_cast<int>(std::floor(position));
      const double share = position - band;
      const double power = std::norm(spectrum[static_cast<std::size_t>(bin)]);
      if (band >= 1 && band <= kBands) bands[static_cast<std::size_t>(band - 1)] += power * (1 - share);
      if (band >= 0 && band < kBands) bands[static_cast<std::size_t>(band)] += power * share;
    }
    Frame c(kCoefficients - 1);
    for (int k = 1; k < kCoefficients; ++k) {
      double sum = 0;
      // The factor 0.5 turns the logarithm of power into that of amplitude; the cosine sum then
      // separates the spectrum's broad shape from its detail.
      for (int b = 0; b < kBands; ++b) sum += 0.5 * std::log(bands[static_cast<std::size_t>(b)]) * std::cos(std::numbers::pi * k * (b + 0.5) / kBands);
      c[static_cast<std::size_t>(k - 1)] = sum * std::sqrt(2.0 / kBands);
    }
    frames.push_back(c);
    energyDb.push_back(10 * std::log10(energy));
  }
  return frames;
}

std::vector<Frame> speechFrames(const std::string& path, int rate) {
  std::vector<double> energy;
  std::vector<Frame> frames = cepstra(readRaw(path), rate, energy);
  if (frames.empty()) return frames;
  // The loudest frame always passes the threshold, so at least one frame remains. Only the ends
  // are trimmed; pauses inside the speech stay.
  const double loudest = *std::max_element(energy.begin(), energy.end());
  std::size_t first = 0, last = frames.size();
  while (first < last && energy[first] < loudest - kSilenceDb) ++first;
  while (last > first && energy[last - 1] < loudest - kSilenceDb) --last;
  return std::vector<Frame>(frames.begin() + static_cast<std::ptrdiff_t>(first), frames.begin() + static_cast<std::ptrdiff_t>(last));
}

double distance(const Frame& a, const Frame& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum);
}

// Mean frame distance along the cheapest alignment, in dB.
double warpedDistance(const std::vector<Frame>& a, const std::vector<Frame>& b) {
  const std::size_t n = a.size(), m = b.size();
  if (n == 0 || m == 0) return NAN;
  // Both tables are stored row by row, cell (i, j) at i * m + j. steps holds the number of cells
  // on the cheapest path to that cell, for the mean at the end.
  std::vector<double> cost(n * m), steps(n * m);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      const double d = distance(a[i], b[j]);
      double best = 0, count = 0;
      if (i > 0 || j > 0) {
        best = INFINITY;
        const auto consider = [&](std::size_t k) {
          if (cost[k] < best) {
            best = cost[k];
            count = steps[k];
          }
        };
        // The comparison is strict, so on equal costs the first predecessor tried wins and the
        // diagonal comes last.
        if (i > 0) consider((i - 1) * m + j);
        if (j > 0) consider(i * m + j - 1);
        if (i > 0 && j > 0) consider((i - 1) * m + j - 1);
      }
      cost[i * m + j] = best + d;
      steps[i * m + j] = count + 1;
    }
  }
  // The factor is about 6.14, so a mean cepstral distance of 1 prints as 6.14 dB.
  return 10 / std::log(10.0) * std::sqrt(2.0) * cost.back() / steps.back();
}

}  // namespace

int main(int argc, char** argv) {
  const int rate = argc > 1 ? std::atoi(argv[1]) : 11025;
  double sum = 0;
  int pairs = 0;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream fields(line);
    std::string reference, measured;
    if (!(fields >> reference >> measured)) continue;
    const double d = warpedDistance(speechFrames(reference, rate), speechFrames(measured, rate));
    std::printf("%s %.2f\n", measured.c_str(), d);
    // A pair with an empty side prints as not a number but stays out of the mean; one such value
    // would spoil the whole sum.
    if (std::isfinite(d)) {
      sum += d;
      ++pairs;
    }
  }
  std::printf("mean %.2f dB over %d pairs\n", pairs > 0 ? sum / pairs : NAN, pairs);
  return pairs > 0 ? 0 : 1;
}
