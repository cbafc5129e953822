// What the signal finder says and sounds for each reading of a network's strength: the
// percentage on a change of 10 points or more, "Sinal perdido" once when the network goes,
// the best strength seen; a beep whose pitch rises and whose pauses shorten as the signal
// grows; and scans requested at most once per 10 s. No sound or service here. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace korali {

struct SignalStep {
  std::optional<unsigned> say;  // a percentage to say
  bool lost = false;            // say "Sinal perdido"
};

class SignalFollower {
 public:
  // strength 0 to 100; nothing when the network is not seen.
  SignalStep reading(std::optional<unsigned> strength);
  std::optional<unsigned> best() const { return best_; }
  std::optional<unsigned> current() const { return current_; }

 private:
  std::optional<unsigned> spoken_, best_, current_;
  bool lost_ = false;
};

struct Beep {
  unsigned hertz = 0;
  unsigned intervalMs = 0;  // from one beep to the next
};
// 400 Hz every 1100 ms at 0 %, up to 1400 Hz every 300 ms at 100 %.
Beep beepFor(unsigned strength);

// Scans are limited by the service, and each disturbs the link: at most one per 10 s.
class ScanPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kInterval{10};
  // True, and the scan counted, when one may be asked for at `now`.
  bool due(Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_;
};

}  // namespace korali
