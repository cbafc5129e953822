/*
 * Builds a small diphone voice from computed sound and measures what the synthesizer makes of it.
 * writeTinyVoice samples soundAt for each ordered pair of sounds into one VoiceDatabase and saves
 * it; synthesize sends phoneme lines through the read_MBR and write_MBR interface and gathers the
 * samples; pitchAt then estimates the pitch at a moment of such a signal. All diphones share the
 * database's sample and mark arrays, and each holds an offset and a count into them.
 */
#include "tests/synth/TinyVoice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "synth/Mbrola.h"
#include "synth/VoiceDatabase.h"

namespace korali::synth::testing {
namespace {

struct Sound {
  std::string name;
  bool voiced;
  double resonanceHz;
};

const std::vector<Sound> kSounds = {{"_", false, 0}, {"a", true, 700}, {"i", true, 300}, {"s", false, 0}};

// Sample n of a sound whose pulses fall on multiples of the period.
double soundAt(const Sound& sound, int64_t n, double amplitude) {
  if (sound.name == "_") return 0;
  if (!sound.voiced) {
    // The noise depends on n alone and unsigned arithmetic wraps, so each run writes the same
    // voice.
    uint32_t x = static_cast<uint32_t>(n) * 2654435761u + 12345u;  // fixed noise
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    // The low 16 bits map to -1 up to just below 1, so at amplitude 8000 the noise stays within
    // 2400 either way.
    return amplitude * 0.3 * ((x & 0xFFFF) / 32768.0 - 1.0);
  }
  // The second modulo keeps the result in 0 to kPeriod - 1 for a negative n too: -1 gives 132.
  const int64_t sincePulse = ((n % kPeriod) + kPeriod) % kPeriod;
  const double t = static_cast<double>(sincePulse) / kRate;
  // The decay leaves about 4% by the end of a period (133 / 16000 s), so each pulse stands out.
  // The phase of 0.5 makes it start with a jump instead of at zero.
  return amplitude * std::exp(-t * 400) * std::sin(2 * std::numbers::pi * sound.resonanceHz * t + 0.5);
}

}  // namespace

// Pairs are ordered: leaving out ("a", "i") still writes "i" to "a".
bool writeTinyVoice(const std::string& path, const std::vector<std::pair<std::string, std::string>>& without,
                    double amplitude) {
  VoiceDatabase db;
  db.period = kPeriod;
  db.info = "tiny test voice\nfour phonemes";
  for (const Sound& s : kSounds) db.phonemes.push_back({s.name, s.voiced});
  for (uint16_t l = 0; l < kSounds.size(); ++l) {
    for (uint16_t r = 0; r < kSounds.size(); ++r) {
      if (std::find(without.begin(), without.end(), std::pair{kSounds[l].name, kSounds[r].name}) != without.end()) {
        continue;
      }
      Diphone d{l, r};
      d.sampleOffset = static_cast<uint32_t>(db.samples.size());
      // One period of margin lies on either side of the usable part: start 133, boundary 933, stop
      // 1733, 1866 samples in all.
      d.start = kPeriod;
      d.boundary = d.start + kHalf;
      d.stop = d.boundary + kHalf;
      d.sampleCount = d.stop + kPeriod;
      // Taken before the loop adds this diphone's marks. The marks count from the diphone's own
      // first sample: 0, 133, up to 1862, which makes 15.
      d.markOffset = static_cast<uint32_t>(db.marks.size());
      for (uint32_t n = 0; n < d.sampleCount; ++n) {
        // Diphone time runs on from a pulse, so the pulses sit on the marks below.
        const Sound& sound = kSounds[n < d.boundary ? l : r];
        db.samples.push_back(static_cast<int16_t>(std::lround(soundAt(sound, n, amplitude))));
        if (n % kPeriod == 0) db.marks.push_back(n);
      }
      d.markCount = static_cast<uint32_t>(db.marks.size() - d.markOffset);
      db.diphones.push_back(d);
    }
  }
  return saveDatabase(path, db);
}

std::vector<int16_t> synthesize(const std::string& lines) {
  std::vector<int16_t> out;
  std::vector<short> buffer(64000);
  const auto drain = [&] {
    for (int n; (n = read_MBR(buffer.data(), static_cast<int>(buffer.size()))) > 0;) {
      out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
  };
  write_MBR(lines.c_str());
  drain();
  // The flush has to come before the second drain, which collects what the first could not yet
  // read.
  flush_MBR();
  drain();
  return out;
}

double pitchAt(const std::vector<int16_t>& samples, double seconds, int rate) {
  const int width = rate * 30 / 1000;
  const int64_t begin = std::lround(seconds * rate) - width / 2;
  // At 16000 Hz the lags run from 32 to 320 samples, that is from 500 Hz down to 50 Hz.
  const int minLag = rate / 500, maxLag = rate / 50;
  if (begin < 0 || begin + width + maxLag > static_cast<int64_t>(samples.size())) return 0;
  const auto correlation = [&](int lag) {
    double sum = 0, a = 0, b = 0;
    for (int i = 0; i < width; ++i) {
      const double x = samples[static_cast<std::size_t>(begin + i)];
      const double y = samples[static_cast<std::size_t>(begin + i + lag)];
      sum += x * y;
      a += x * x;
      b += y * y;
    }
    // Dividing by both energies makes the score independent of loudness; a silent window scores 0
    // instead of dividing by zero.
    return a > 0 && b > 0 ? sum / std::sqrt(a * b) : 0.0;
  };
  // Holds one lag beyond each end of the range, because the peak test and the interpolation read
  // both neighbours.
  std::vector<double> r(static_cast<std::size_t>(maxLag + 2), 0.0);
  for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) r[static_cast<std::size_t>(lag)] = correlation(lag);
  int best = minLag;
  for (int lag = minLag; lag <= maxLag; ++lag) {
    if (r[static_cast<std::size_t>(lag)] > r[static_cast<std::size_t>(best)]) best = lag;
  }
  if (r[static_cast<std::size_t>(best)] < 0.5) return 0;
  // The shortest lag close to the best one, so that a period's multiple is not taken.
  for (int lag = minLag; lag < best; ++lag) {
    const auto at = static_cast<std::size_t>(lag);
    // For a period of 133, lags 133 and 266 both score near 1 and 266 may win narrowly; requiring
    // a local peak above 90% of the best brings the choice back to 133.
    if (r[at] > 0.9 * r[static_cast<std::size_t>(best)] && r[at] >= r[at - 1] && r[at] >= r[at + 1]) {
      best = lag;
      break;
    }
  }
  const auto at = static_cast<std::size_t>(best);
  const double denominator = r[at - 1] - 2 * r[at] + r[at + 1];
  // The top of the parabola through the three points gives a fraction of a lag: scores 0.8, 1.0,
  // 0.9 shift it by about 0.17. Three equal scores leave it alone.
  const double shift = denominator != 0 ? 0.5 * (r[at - 1] - r[at + 1]) / denominator : 0;
  return rate / (best + shift);
}

}  // namespace korali::synth::testing
