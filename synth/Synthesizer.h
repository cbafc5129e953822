// Pitch-synchronous overlap-add of half-diphones. A phone is made of the second half of the
// diphone (previous, phone) and the first half of (phone, next), each brought to half the
// phone's duration by stretching or compressing its steady part. Voiced halves are laid on
// the stored pitch marks at the spacing of the pitch curve (linear between the pitch points,
// held before the first and after the last); unvoiced halves are copied at the source period.
// A phone is rendered once the next phone and the next pitch point are known, or when the
// look-ahead is full, so the result does not depend on how the input was cut into calls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "synth/PhoLine.h"
#include "synth/VoiceDatabase.h"

namespace korali::synth {

class Synthesizer {
 public:
  static constexpr std::size_t kLookahead = 64;  // phones

  // Starts on a database (kept by the caller) with empty buffers reserved once.
  void start(const VoiceDatabase* db);
  bool started() const { return db_ != nullptr; }

  // Queues one phone; the phoneme index must be valid. Renders what became ready.
  void push(int phoneme, double durationMs, const PitchPoint* points, std::size_t pointCount);
  // Renders everything queued, as if a silence followed, and starts a new utterance.
  void flush();
  // Drops queued phones and unread samples.
  void reset();

  // Finished samples at the database's rate, oldest first.
  std::size_t available() const { return out_.size() - outRead_; }
  const float* samples() const { return out_.data() + outRead_; }
  void consume(std::size_t count);

  // Diphones missing since the last call, and the name of the last of them.
  std::size_t takeMissing(std::string& lastName);

 private:
  struct Phone {
    int phoneme = 0;
    int64_t begin = 0, end = 0;  // samples from the utterance's start
  };
  struct TimedPoint {
    double time = 0, hz = 0;
  };
  struct Half {
    const Diphone* diphone = nullptr;
    double sourceBegin = 0, transition = 0, steady = 0;  // source lengths
    double transitionOut = 0, steadyOut = 0;              // output lengths
    bool transitionFirst = false;
    bool voiced = false;
    double sourceAt(double offset) const;
  };

  void renderReady(bool force);
  void render(const Phone& phone, int next);
  void renderHalf(const Half& half, int64_t begin, int64_t end);
  Half makeHalf(int left, int right, bool firstHalf, int64_t length, bool voiced);
  void addFrame(const Diphone& d, double sourcePosition, bool onMark, int64_t center);
  double pitchAt(double time);
  void finishUpTo(int64_t position);
  void startUtterance();
  bool isSilence(int phoneme) const { return phoneme == silence_; }

  const VoiceDatabase* db_ = nullptr;
  int silence_ = -1;
  int period_ = 0;
  std::vector<float> window_;

  std::array<Phone, kLookahead> queue_{};
  std::size_t queueHead_ = 0, queueCount_ = 0;
  std::vector<TimedPoint> points_;
  std::size_t pointCursor_ = 0;
  double latestPointTime_ = -1;
  double elapsedMs_ = 0;
  int previous_ = -1;

  std::vector<float> sum_, weight_;  // overlap-add area from position accBase_
  int64_t accBase_ = 0;
  int64_t floor_ = 0, ceiling_ = INT64_MAX;  // frames write only inside, so silences stay silent
  double nextFrame_ = 0;

  std::vector<float> out_;
  std::size_t outRead_ = 0;

  std::size_t missing_ = 0;
  std::string missingName_;
};

}  // namespace korali::synth
