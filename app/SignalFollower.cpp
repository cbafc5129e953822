/*
 * Decides what to say, beep and scan from successive strength readings, remembering the last
 * spoken value.
 */
#include "app/SignalFollower.h"

#include <algorithm>

namespace korali {

SignalStep SignalFollower::reading(std::optional<unsigned> strength) {
  SignalStep step;
  current_ = strength;
  if (!strength) {
    step.lost = !lost_ && (spoken_ || best_);  // said once, and only for a network once heard
    lost_ = lost_ || step.lost;
    return step;
  }
  best_ = std::max(best_.value_or(0), *strength);
  // After 50 is spoken, 59 stays silent and 60 is said. Subtracting the smaller value avoids
  // unsigned wraparound.
  const bool changed = !spoken_ || (*strength > *spoken_ ? *strength - *spoken_ : *spoken_ - *strength) >= 10;
  if (lost_ || changed) {
    step.say = *strength;
    spoken_ = *strength;
  }
  lost_ = false;
  return step;
}

Beep beepFor(unsigned strength) {
  // Capped first, since large values would wrap the interval below zero.
  strength = std::min(strength, 100u);
  return {400 + strength * 10, 1100 - strength * 8};
}

bool ScanPacer::due(Clock::time_point now) {
  if (last_ && now - *last_ < kInterval) return false;
  last_ = now;
  return true;
}

}  // namespace korali
