/*
 * Turns queued phones into float samples by overlap-adding windowed pieces of recorded diphones.
 * push puts each phone on a timeline counted in samples from the utterance's start; render splits
 * it into two halves, renderHalf lays their frames into sum_ and weight_, and finishUpTo divides
 * the one by the other into out_. accBase_ parts finished samples from those that later frames may
 * still change, and index i of both sums stands for position accBase_ + i. start has to come
 * first, since push and flush read the database.
 */
#include "synth/Synthesizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korali::synth {
namespace {

constexpr double kLowestPitchHz = 40, kHighestPitchHz = 800;  // what the voice is taken to
constexpr double kTransitionShare = 0.5;   // of a half-diphone next to the phoneme change
constexpr double kMaxTransitionMs = 30;
constexpr float kWeightFloor = 0.5f;       // keeps lone window tails from being blown up
constexpr std::size_t kReserveSeconds = 4;
constexpr double kSilenceFadeMs = 2;       // sound meets digital silence without a click

}  // namespace

// Maps an output offset to a source position, linearly within each part. With transition 480 to
// 480 and steady 520 to 1000, transition first, offset 980 gives sourceBegin + 480 + 500 * 520 /
// 1000, or sourceBegin + 740. A part with no output length adds 0 instead of dividing by zero.
double Synthesizer::Half::sourceAt(double offset) const {
  const auto part = [](double u, double in, double out) { return out > 0 ? u * in / out : 0.0; };
  if (transitionFirst) {
    if (offset < transitionOut) return sourceBegin + part(offset, transition, transitionOut);
    return sourceBegin + transition + part(offset - transitionOut, steady, steadyOut);
  }
  if (offset < steadyOut) return sourceBegin + part(offset, steady, steadyOut);
  return sourceBegin + steady + part(offset - steadyOut, transition, transitionOut);
}

void Synthesizer::start(const VoiceDatabase* db) {
  db_ = db;
  silence_ = db->phonemeIndex("_");
  period_ = static_cast<int>(db->period);
  window_.resize(2 * static_cast<std::size_t>(period_) + 1);
  // A raised cosine: 0 at both ends, 1 in the middle. Two windows one period apart add up to 1
  // where they overlap, so frames laid at the source period keep their level.
  for (int k = -period_; k <= period_; ++k) {
    window_[static_cast<std::size_t>(k + period_)] =
        static_cast<float>(0.5 * (1 + std::cos(std::numbers::pi * k / period_)));
  }
  const std::size_t reserve = kReserveSeconds * db->sampleRate;
  sum_.reserve(reserve);
  weight_.reserve(reserve);
  out_.reserve(reserve);
  points_.reserve(kLookahead * (kMaxPitchPoints + 1));
  missingName_.reserve(2 * kMaxPhonemeName + 1);
  reset();
}

void Synthesizer::reset() {
  out_.clear();
  outRead_ = 0;
  missing_ = 0;
  startUtterance();
}

void Synthesizer::startUtterance() {
  queueHead_ = queueCount_ = 0;
  points_.clear();
  pointCursor_ = 0;
  latestPointTime_ = -1;
  elapsedMs_ = 0;
  previous_ = silence_;
  sum_.clear();
  weight_.clear();
  accBase_ = floor_ = 0;
  ceiling_ = INT64_MAX;
  nextFrame_ = 0;
}

void Synthesizer::consume(std::size_t count) {
  outRead_ += std::min(count, available());
  if (outRead_ == out_.size()) {
    out_.clear();
    outRead_ = 0;
  }
}

std::size_t Synthesizer::takeMissing(std::string& lastName) {
  const std::size_t count = missing_;
  lastName = missingName_;
  missing_ = 0;
  return count;
}

void Synthesizer::push(int phoneme, double durationMs, const PitchPoint* points, std::size_t pointCount) {
  // With 64 phones queued the next slot would be the head itself, so one phone is forced out
  // first.
  if (queueCount_ == kLookahead) renderReady(true);
  const double rate = db_->sampleRate;
  Phone& phone = queue_[(queueHead_ + queueCount_++) % kLookahead];
  phone.phoneme = phoneme;
  // The running total is rounded, not each duration, so errors do not add up: at 16000 Hz three
  // phones of 0.1 ms end at 2, 3 and 5 samples, where rounding each 1.6 would reach 6.
  phone.begin = std::llround(elapsedMs_ * rate / 1000);
  elapsedMs_ += durationMs;
  phone.end = std::llround(elapsedMs_ * rate / 1000);
  for (std::size_t i = 0; i < pointCount; ++i) {
    const TimedPoint point{phone.begin + points[i].position / 100 * static_cast<double>(phone.end - phone.begin),
                           std::clamp(points[i].hz, kLowestPitchHz, kHighestPitchHz)};
    // Points of one line may come in any order; earlier lines' points are all earlier.
    auto at = points_.end();
    while (at != points_.begin() + static_cast<std::ptrdiff_t>(pointCursor_) && (at - 1)->time > point.time) --at;
    points_.insert(at, point);
    latestPointTime_ = std::max(latestPointTime_, point.time);
  }
  renderReady(false);
}

void Synthesizer::flush() {
  while (queueCount_ > 0) {
    const Phone phone = queue_[queueHead_];
    queueHead_ = (queueHead_ + 1) % kLookahead;
    --queueCount_;
    render(phone, queueCount_ > 0 ? queue_[queueHead_].phoneme : silence_);
  }
  const int64_t end = static_cast<int64_t>(std::llround(elapsedMs_ * db_->sampleRate / 1000));
  ceiling_ = end;
  finishUpTo(end);
  startUtterance();
}

void Synthesizer::renderReady(bool force) {
  // Two phones are needed because render asks for the next phoneme. The head also waits for a
  // pitch point at or after its end, as the curve inside it leads towards that point. force skips
  // that wait for one phone only.
  while (queueCount_ >= 2) {
    const Phone& phone = queue_[queueHead_];
    if (!force && latestPointTime_ < static_cast<double>(phone.end)) return;
    const Phone current = phone;
    queueHead_ = (queueHead_ + 1) % kLookahead;
    --queueCount_;
    render(current, queue_[queueHead_].phoneme);
    force = false;
  }
}

void Synthesizer::render(const Phone& phone, int next) {
  const int previous = previous_;
  previous_ = phone.phoneme;
  if (isSilence(phone.phoneme)) {
    // Whatever the phone before reached into the silence is cut: silence is exact zero.
    for (int64_t i = std::max(phone.begin, accBase_); i < accBase_ + static_cast<int64_t>(sum_.size()); ++i) {
      sum_[static_cast<std::size_t>(i - accBase_)] = 0;
    }
    floor_ = phone.end;
    nextFrame_ = std::max(nextFrame_, static_cast<double>(phone.end));
    finishUpTo(phone.end);
    return;
  }
  ceiling_ = isSilence(next) ? phone.end : INT64_MAX;
  const bool voiced = db_->phonemes[static_cast<std::size_t>(phone.phoneme)].voiced;
  const int64_t middle = phone.begin + (phone.end - phone.begin) / 2;
  renderHalf(makeHalf(previous, phone.phoneme, false, middle - phone.begin, voiced), phone.begin, middle);
  renderHalf(makeHalf(phone.phoneme, next, true, phone.end - middle, voiced), middle, phone.end);
  // The next phone's first frame is centred at phone.end or later and reaches back by period_, so
  // only samples before phone.end - period_ are final. Before a silence nothing more can be added,
  // and the phone is finished whole.
  finishUpTo(isSilence(next) ? phone.end : phone.end - period_);
  // Points behind the cursor are no longer needed.
  points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(pointCursor_));
  pointCursor_ = 0;
}

Synthesizer::Half Synthesizer::makeHalf(int left, int right, bool firstHalf, int64_t length, bool voiced) {
  Half half;
  half.voiced = voiced;
  half.diphone = db_->find(left, right);
  // The null diphone makes renderHalf leave a gap. An index is -1 when the database has no "_",
  // and is then named "?".
  if (half.diphone == nullptr) {
    ++missing_;
    missingName_ = (left >= 0 ? db_->phonemes[static_cast<std::size_t>(left)].name : "?") + "-" +
                   (right >= 0 ? db_->phonemes[static_cast<std::size_t>(right)].name : "?");
    return half;
  }
  const Diphone& d = *half.diphone;
  // The first half of (phone, next) ends at the change of phoneme; the second half of
  // (previous, phone) begins there. The steady part is the side away from the change.
  half.transitionFirst = !firstHalf;
  half.sourceBegin = firstHalf ? d.start : d.boundary;
  const double source = firstHalf ? d.boundary - d.start : d.stop - d.boundary;
  // At 16000 Hz a source of 1000 samples has a transition of min(500, 480) = 480 and a steady part
  // of 520. A target of 1480 keeps the 480 and stretches the steady part to 1000; a target of 250
  // is shorter than the transition, so both shrink alike, to 120 and 130.
  half.transition = std::min(source * kTransitionShare, kMaxTransitionMs * db_->sampleRate / 1000);
  half.steady = source - half.transition;
  const double target = static_cast<double>(length);
  if (target >= half.transition) {
    half.transitionOut = half.transition;
    half.steadyOut = target - half.transition;
  } else if (source > 0) {
    half.transitionOut = target * half.transition / source;
    half.steadyOut = target * half.steady / source;
  }
  return half;
}

void Synthesizer::renderHalf(const Half& half, int64_t begin, int64_t end) {
  if (half.diphone == nullptr || end <= begin) {
    nextFrame_ = std::max(nextFrame_, static_cast<double>(end));
    return;
  }
  // nextFrame_ runs on from the half before, unrounded, so the pitch spacing has no jump at the
  // joins. push keeps pitches between 40 and 800 Hz, so each voiced step is above 0 and the loop
  // ends.
  while (nextFrame_ < static_cast<double>(end)) {
    const int64_t center = std::llround(nextFrame_);
    const double offset = std::max(0.0, static_cast<double>(center - begin));
    addFrame(*half.diphone, half.sourceAt(offset), half.voiced, center);
    nextFrame_ += half.voiced ? db_->sampleRate / pitchAt(static_cast<double>(center)) : period_;
  }
}

void Synthesizer::addFrame(const Diphone& d, double sourcePosition, bool onMark, int64_t center) {
  int64_t source = std::llround(sourcePosition);
  if (onMark && d.markCount > 0) {
    const uint32_t* first = db_->marks.data() + d.markOffset;
    const uint32_t* last = first + d.markCount;
    const uint32_t* after = std::lower_bound(first, last, static_cast<uint32_t>(std::max<int64_t>(0, source)));
    const uint32_t* nearest = after;
    // Takes the closer of the two marks around the source position, the later one on a tie:
    // between marks 100 and 260, 170 goes to 100 and 180 to 260. Past the last mark, the last one
    // is used.
    if (after == last || (after != first && source - *(after - 1) < static_cast<int64_t>(*after) - source)) {
      nearest = after - 1;
    }
    source = *nearest;
  }
  // center - source is where the diphone's sample 0 falls. With period 160, center 1000 and source
  // 50 the frame begins at 950, not 840. Nothing before accBase_ is touched, as it is already in
  // out_.
  const int64_t low = std::max({center - period_, floor_, accBase_, center - source});
  const int64_t high = std::min({center + period_, ceiling_ - 1, center + static_cast<int64_t>(d.sampleCount) - source - 1});
  if (high < low) return;
  const std::size_t needed = static_cast<std::size_t>(high - accBase_ + 1);
  if (needed > sum_.size()) {
    sum_.resize(needed, 0.0f);
    weight_.resize(needed, 0.0f);
  }
  const int16_t* samples = db_->samplesOf(d).data();
  for (int64_t i = low; i <= high; ++i) {
    const std::size_t at = static_cast<std::size_t>(i - accBase_);
    const float w = window_[static_cast<std::size_t>(i - center + period_)];
    sum_[at] += w * samples[i - center + source];
    weight_[at] += w;
  }
}

double Synthesizer::pitchAt(double time) {
  if (points_.empty()) return static_cast<double>(db_->sampleRate) / period_;
  while (pointCursor_ + 1 < points_.size() && points_[pointCursor_ + 1].time <= time) ++pointCursor_;
  const TimedPoint& a = points_[pointCursor_];
  if (time <= a.time || pointCursor_ + 1 == points_.size()) return a.hz;
  const TimedPoint& b = points_[pointCursor_ + 1];
  return a.hz + (b.hz - a.hz) * (time - a.time) / (b.time - a.time);
}

void Synthesizer::finishUpTo(int64_t position) {
  if (position <= accBase_) return;
  const std::size_t count = static_cast<std::size_t>(position - accBase_);
  const std::size_t summed = std::min(count, sum_.size());
  const std::size_t first = out_.size();
  out_.resize(first + count, 0.0f);  // nothing was laid past the sums: silence
  float* out = out_.data() + first;
  for (std::size_t i = 0; i < summed; ++i) out[i] = sum_[i] / std::max(weight_[i], kWeightFloor);
  // Within the fade of the floor or the ceiling the gain is below 1: only those samples are
  // worked out again, in the same order of operations, so the others keep the plain quotient.
  const double fade = kSilenceFadeMs * db_->sampleRate / 1000;
  const auto gainAt = [&](std::size_t i) {
    const int64_t at = accBase_ + static_cast<int64_t>(i);
    // At 16000 Hz the fade is 32 samples: the one at floor_ has edge 1 and gain 1/32, the 32nd has
    // the plain quotient again, and the last one before ceiling_ has gain 1/32 too.
    const double edge = std::min(static_cast<double>(at - floor_ + 1), static_cast<double>(ceiling_ - at));
    if (edge < fade) out[i] = static_cast<float>(std::max(0.0, edge / fade)) * sum_[i] / std::max(weight_[i], kWeightFloor);
  };
  const auto reach = static_cast<int64_t>(std::ceil(fade)) + 1;
  const int64_t lowEnd = std::clamp<int64_t>(floor_ - accBase_ + reach, 0, static_cast<int64_t>(summed));
  const int64_t highBegin =
      ceiling_ == INT64_MAX ? static_cast<int64_t>(summed)
                            : std::clamp<int64_t>(ceiling_ - accBase_ - reach, lowEnd, static_cast<int64_t>(summed));
  for (int64_t i = 0; i < lowEnd; ++i) gainAt(static_cast<std::size_t>(i));
  for (int64_t i = highBegin; i < static_cast<int64_t>(summed); ++i) gainAt(static_cast<std::size_t>(i));
  sum_.erase(sum_.begin(), sum_.begin() + static_cast<std::ptrdiff_t>(summed));
  weight_.erase(weight_.begin(), weight_.begin() + static_cast<std::ptrdiff_t>(summed));
  accBase_ = position;
}

}  // namespace korali::synth
