// korali-br4-builder [--rate WORDS-A-MINUTE] OUTPUT DIPHONE-LIST: builds the TTS's diphone
// voice from espeak-ng, one carrier word for every pair of the list, in the list's order
// (espeak-ng carries state from one call to the next, so a fixed order keeps the voice the
// same from build to build). --rate speaks the carriers at another rate, for measuring.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "synth/VoiceDatabase.h"
#include "voice/br4/Carrier.h"
#include "voice/br4/Signal.h"

namespace korali::br4 {
namespace {

constexpr int kVoiceRate = 16000;
constexpr double kSilenceEdgeMs = 40;     // how far a diphone reaches into a silence
// The voice's level: the loudest thousandth of its samples start here; the rare ones above
// the knee (glottal pulses of nasal vowels going into open ones) are bent softly below full scale.
constexpr double kLoudLevel = 21000, kKnee = 24000, kCeiling = 32000;
constexpr double kMinGain = 0.25, kMaxGain = 4;
// Some carriers' vowels swell well above their own level where they begin (after a tap r,
// open o after a nasal vowel or i: 2.5 to 4 times): each period of a vowel half is held
// below this many times its phoneme's level, so that a line's loudest sound is not there.
constexpr double kSwell = 1.6;

struct Pair {
  std::string first, second;
};

// All positions are indexes into samples, with start < boundary < stop. One pitch period of
// context lies before start and after stop, so a window two periods wide centred on either fits
// inside. An rms of 0 stands for a silent side.
struct Cut {
  Pair pair;
  std::vector<float> samples;  // context, middle of the first phoneme ... middle of the second, context
  int64_t start = 0, boundary = 0, stop = 0;
  std::vector<int64_t> marks;
  double startRms = 0, stopRms = 0;
};

// "X-Y" lines; ";" lines are comments.
bool readPairs(const std::string& path, std::vector<Pair>& pairs) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // The first dash splits the line, so a left name cannot hold one. "a-" gives an empty second
    // name, which unitFor later refuses.
    const std::size_t dash = line.find('-');
    if (line.empty() || line[0] == ';' || dash == std::string::npos || dash == 0) continue;
    pairs.push_back({line.substr(0, dash), line.substr(dash + 1)});
  }
  // A list without a single pair counts as unreadable, so build never goes on with nothing to cut.
  return !pairs.empty();
}

// Multiplies before dividing, as the integer ratio of the rates alone would be 0: 11025 at 22050
// Hz becomes 8000. The result is rounded down.
int64_t scaled(int64_t position) { return position * kVoiceRate / espeakRate(); }

// The recording pitch period at the voice's rate, from a long vowel.
int recordingPeriod(double& exact) {
  Unit a, silence;
  unitFor("a", a);
  unitFor("_", silence);
  Carrier carrier;
  std::string why;
  // A period of 0 is the sign of failure; build then counts every pair as failed.
  if (!speakCarrier(a, silence, carrier, why)) return 0;
  const std::vector<float> x = resample(carrier.samples, espeakRate(), kVoiceRate);
  const int64_t middle = scaled(carrier.firstMiddle);
  // Looks at 1600 samples (100 ms) around the vowel's middle, for lags from 64 samples (250 Hz) to
  // 228 (70 Hz). A voice pitched outside that range would get a wrong period.
  exact = periodOf(x, middle - 800, middle + 800, kVoiceRate / 250, kVoiceRate / 70);
  // The rounded period sizes windows and context; the exact one only serves the pitch in the info
  // text. For example 135.6 is used as 136.
  return static_cast<int>(std::lround(exact));
}

// Cuts one diphone from its carrier, from middle to middle. out must come in with no samples,
// because they are appended; on failure why holds the reason.
bool cut(const Unit& first, const Unit& second, int period, Cut& out, std::string& why) {
  const int64_t edge = std::lround(kSilenceEdgeMs * kVoiceRate / 1000);
  Carrier carrier;
  if (first.espeak.empty() && second.espeak.empty()) {
    // No carrier can be spoken for two silences, so zeros stand in. With edge at 640 the boundary
    // is 1764 at 22050 Hz, which scales back to 1280 and leaves 640 samples on each side.
    carrier.boundary = 2 * edge * espeakRate() / kVoiceRate;  // silence to silence
    carrier.samples.assign(static_cast<std::size_t>(2 * carrier.boundary), 0);
  } else if (!speakCarrier(first, second, carrier, why)) {
    return false;
  }
  const std::vector<float> x = resample(carrier.samples, espeakRate(), kVoiceRate);
  const int64_t boundary = scaled(carrier.boundary);
  // speakCarrier puts a silence's middle on the boundary itself, which would give that half no
  // length, so a fixed edge replaces it.
  const int64_t middle1 = first.espeak.empty() ? boundary - edge : scaled(carrier.firstMiddle);
  const int64_t middle2 = second.espeak.empty() ? boundary + edge : scaled(carrier.secondMiddle);
  // Besides refusing empty halves, this keeps stop above start, and matchLevels divides by that
  // difference.
  if (!(middle1 < boundary && boundary < middle2)) {
    why = "a phoneme of the carrier has no length";
    return false;
  }
  const int64_t from = middle1 - period, to = middle2 + period;
  // The range can begin before the recording or run past its end, mostly beside a silence. Zeros
  // fill the gap, so the positions below hold without a special case.
  for (int64_t i = from; i < to; ++i) {
    out.samples.push_back(i >= 0 && i < static_cast<int64_t>(x.size()) ? x[static_cast<std::size_t>(i)] : 0.0f);
  }
  out.start = period;
  // Positions are rebased to the cut: with middle1 1000, boundary 1500 and period 136, from is
  // 864, start 136 and boundary 636.
  out.boundary = boundary - from;
  out.stop = middle2 - from;
  out.startRms = first.espeak.empty() ? 0 : rmsAround(out.samples, out.start, period);
  out.stopRms = second.espeak.empty() ? 0 : rmsAround(out.samples, out.stop, period);
  return true;
}

// Each voiced half takes its marks from its own phoneme's middle, placed where that phoneme's
// first recording was marked, so that every diphone of a phoneme is marked at the same point
// of the period there and halves of different diphones meet in phase.
void placeMarks(std::vector<Cut>& cuts, const std::map<std::string, Unit>& units, int period) {
  std::map<std::string, std::vector<float>> references;
  const auto anchor = [&](const Cut& c, const std::string& name, int64_t middle) {
    std::vector<float>& reference = references[name];
    const int64_t at = anchorNear(c.samples, middle, period, reference);
    // Only the first cut holding a phoneme sets its reference, so the order of the list decides
    // which recording the others are aligned to. While the reference is empty, anchorNear takes
    // the largest sample.
    if (reference.empty()) reference = windowAt(c.samples, at, period);
    return at;
  };
  for (Cut& c : cuts) {
    // at() throws for an unknown name, so units must hold both names of each pair; build makes
    // sure of it.
    const bool first = units.at(c.pair.first).voiced, second = units.at(c.pair.second).voiced;
    const int64_t end = static_cast<int64_t>(c.samples.size());
    if (first && second) {
      // Two voiced halves get two chains of marks, each grown from its own phoneme's middle and
      // stopped at the boundary, since one chain could not be in phase with both references.
      c.marks = pitchMarks(c.samples, anchor(c, c.pair.first, c.start), 0, c.boundary, period);
      for (int64_t m : pitchMarks(c.samples, anchor(c, c.pair.second, c.stop), c.boundary, end, period)) {
        // The chains meet out of step at the boundary, so a mark half a period or less after the
        // last one is dropped. With period 136 and a last mark at 700, 750 is dropped and 790
        // kept.
        if (c.marks.empty() || m - c.marks.back() > period / 2) c.marks.push_back(m);
      }
    } else if (first || second) {
      // With one voiced phoneme a single chain from its middle covers the whole cut, running on
      // through the unvoiced side.
      const int64_t at = first ? anchor(c, c.pair.first, c.start) : anchor(c, c.pair.second, c.stop);
      c.marks = pitchMarks(c.samples, at, 0, end, period);
    } else {
      c.marks = pitchMarks(c.samples, c.start, 0, end, period);  // a grid, never used for overlap-add
    }
  }
}

// Takes a copy because nth_element reorders it. An even count gives the upper of the two middle
// values: 3 for 1, 2, 3, 4.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// Holds every period of the vowel halves (their phoneme's level given; 0 for a consonant or
// silence) at most kSwell times that level, the gain running smoothly from period to period.
void limitSwell(Cut& c, double firstLevel, double secondLevel, int period) {
  const int64_t count = static_cast<int64_t>(c.samples.size());
  std::vector<double> gains;
  for (int64_t centre = 0; centre < count; centre += period) {
    const double level = centre < c.boundary ? firstLevel : secondLevel;
    const double rms = rmsAround(c.samples, centre, period);
    gains.push_back(level > 0 && rms > kSwell * level ? kSwell * level / rms : 1.0);
  }
  for (int64_t i = 0; i < count; ++i) {
    const double at = static_cast<double>(i) / period;
    const std::size_t k = std::min(static_cast<std::size_t>(at), gains.size() - 1);
    const double next = gains[std::min(k + 1, gains.size() - 1)];
    c.samples[static_cast<std::size_t>(i)] *= static_cast<float>(gains[k] + (next - gains[k]) * (at - static_cast<double>(k)));
  }
}

// Each diphone is brought, by a gain running from one end to the other, to the level its
// phonemes have in the middle of all their diphones, so halves meet at one level; no vowel
// swells far above it.
void matchLevels(std::vector<Cut>& cuts, const std::map<std::string, Unit>& units, int period) {
  std::map<std::string, std::vector<double>> levels;
  for (const Cut& c : cuts) {
    if (c.startRms > 0) levels[c.pair.first].push_back(c.startRms);
    if (c.stopRms > 0) levels[c.pair.second].push_back(c.stopRms);
  }
  std::map<std::string, double> target;
  for (const auto& [name, values] : levels) target[name] = median(values);
  const auto gain = [&](const std::string& name, double rms) {
    return rms > 0 ? std::clamp(target[name] / rms, kMinGain, kMaxGain) : 0.0;
  };
  std::vector<float> magnitudes;
  for (Cut& c : cuts) {
    double g1 = gain(c.pair.first, c.startRms), g2 = gain(c.pair.second, c.stopRms);
    if (g1 == 0) g1 = g2 == 0 ? 1 : g2;
    if (g2 == 0) g2 = g1;
    const double span = static_cast<double>(c.stop - c.start);
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
      const double share = std::clamp((static_cast<double>(i) - static_cast<double>(c.start)) / span, 0.0, 1.0);
      c.samples[i] = static_cast<float>(c.samples[i] * (g1 + (g2 - g1) * share));
      magnitudes.push_back(std::fabs(c.samples[i]));  // before the swells: every other sound keeps its level
    }
    limitSwell(c, units.at(c.pair.first).vowel ? target[c.pair.first] : 0,
               units.at(c.pair.second).vowel ? target[c.pair.second] : 0, period);
  }
  const auto loud = magnitudes.begin() + static_cast<std::ptrdiff_t>(magnitudes.size() * 999 / 1000);
  std::nth_element(magnitudes.begin(), loud, magnitudes.end());
  const double scale = kLoudLevel / *loud;
  for (Cut& c : cuts) {
    for (float& s : c.samples) {
      const double x = std::fabs(s * scale);
      const double bent = x <= kKnee ? x : kKnee + (kCeiling - kKnee) * std::tanh((x - kKnee) / (kCeiling - kKnee));
      s = static_cast<float>(std::copysign(bent, s));
    }
  }
}

synth::VoiceDatabase assemble(const std::vector<Cut>& cuts, const std::vector<Unit>& units, int period,
                              double exactPeriod) {
  synth::VoiceDatabase db;
  db.sampleRate = kVoiceRate;
  db.period = static_cast<uint32_t>(period);
  char pitch[64];
  std::snprintf(pitch, sizeof pitch, "recorded at a flat %.1f Hz", kVoiceRate / exactPeriod);
  db.info = "br4: Brazilian Portuguese diphones, made from espeak-ng " + espeakVersion() + "\n" +
            std::to_string(cuts.size()) + " diphones, 16000 Hz, " + pitch;
  // The phonemes go in before the diphones, which refer to them by index.
  for (const Unit& u : units) db.phonemes.push_back({u.name, u.voiced});
  for (const Cut& c : cuts) {
    synth::Diphone d;
    d.left = static_cast<uint16_t>(db.phonemeIndex(c.pair.first));
    d.right = static_cast<uint16_t>(db.phonemeIndex(c.pair.second));
    // Samples and marks of all diphones share two arrays, so both offsets must be taken before
    // this diphone's data is appended. start, boundary, stop and the marks stay relative to the
    // diphone's own first sample.
    d.sampleOffset = static_cast<uint32_t>(db.samples.size());
    d.sampleCount = static_cast<uint32_t>(c.samples.size());
    d.start = static_cast<uint32_t>(c.start);
    d.boundary = static_cast<uint32_t>(c.boundary);
    d.stop = static_cast<uint32_t>(c.stop);
    d.markOffset = static_cast<uint32_t>(db.marks.size());
    d.markCount = static_cast<uint32_t>(c.marks.size());
    for (int64_t m : c.marks) db.marks.push_back(static_cast<uint32_t>(m));
    for (float s : c.samples) db.samples.push_back(static_cast<int16_t>(std::lrint(std::clamp(s, -32767.0f, 32767.0f))));
    db.diphones.push_back(d);
  }
  return db;
}

int build(const std::string& output, const std::string& list, int rate) {
  std::vector<Pair> pairs;
  if (!readPairs(list, pairs)) {
    std::fprintf(stderr, "korali-br4-builder: cannot read the diphone list %s\n", list.c_str());
    return 1;
  }
  std::map<std::string, Unit> known;
  std::vector<Unit> units;
  for (const Pair& p : pairs) {
    for (const std::string& name : {p.first, p.second}) {
      Unit unit;
      if (known.count(name) != 0) continue;
      if (!unitFor(name, unit)) {
        std::fprintf(stderr, "korali-br4-builder: phoneme %s has no espeak-ng sound\n", name.c_str());
        return 1;
      }
      known[name] = unit;
      units.push_back(unit);
    }
  }
  if (!startEspeak(rate)) {
    std::fprintf(stderr, "korali-br4-builder: espeak-ng does not start with pt-br\n");
    return 1;
  }
  double exactPeriod = 0;
  const int period = recordingPeriod(exactPeriod);
  std::vector<Cut> cuts;
  int failed = 0;
  for (const Pair& p : pairs) {
    Cut c;
    c.pair = p;
    std::string why;
    if (period == 0 || !cut(known[p.first], known[p.second], period, c, why)) {
      std::fprintf(stderr, "korali-br4-builder: %s-%s: %s\n", p.first.c_str(), p.second.c_str(), why.c_str());
      ++failed;
      continue;
    }
    cuts.push_back(std::move(c));
  }
  stopEspeak();
  if (failed > 0) {
    std::fprintf(stderr, "korali-br4-builder: %d of %zu diphones could not be made\n", failed, pairs.size());
    return 1;
  }
  placeMarks(cuts, known, period);
  matchLevels(cuts, known, period);
  if (!synth::saveDatabase(output, assemble(cuts, units, period, exactPeriod))) {
    std::fprintf(stderr, "korali-br4-builder: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace korali::br4

int main(int argc, char** argv) {
  int rate = korali::br4::kCarrierRate;
  if (argc == 5 && std::string(argv[1]) == "--rate") {
    char* end = nullptr;
    const long asked = std::strtol(argv[2], &end, 10);
    rate = *end == '\0' && asked >= 80 && asked <= 450 ? static_cast<int>(asked) : 0;
    argv += 2;
    argc -= 2;
  }
  if (argc != 3 || rate == 0) {
    std::fprintf(stderr, "usage: korali-br4-builder [--rate 80..450] OUTPUT DIPHONE-LIST\n");
    return 2;
  }
  return korali::br4::build(argv[1], argv[2], rate);
}
