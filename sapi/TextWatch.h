// Whether a speech service that speaks on its own, beside other programs, is still heard,
// judged from what it reports of the texts handed to it: each is handed over, then begun,
// then ended or cancelled. A text not yet begun waits its turn behind other clients (a
// screen reader); a begun one has a deadline of its own; a service that says nothing for a
// while is asked whether it still answers. Knows no service: the caller reports to it, and
// holds its own lock around every call.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <set>

namespace korali {

enum class Hearing {
  Idle,      // nothing outstanding
  Speaking,  // texts outstanding, each within its bound
  Mute,      // a text begun and not ended within a generous estimate of its length
  Waited,    // a text not begun within kWaitLimit of its turn
};

class TextWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // How long a text not yet begun waits behind other clients' speech before the service is
  // taken for mute. A screen reader's texts are a line or a sentence each, and ours take
  // their turn between them; a service whose output module died takes texts and never
  // begins them, which looks the same: it is given up after this much silence.
  static constexpr Clock::duration kWaitLimit = std::chrono::seconds(30);
  // Outstanding texts with nothing heard from the service for this long: time to ask it.
  static constexpr Clock::duration kAskAfter = std::chrono::seconds(1);

  // serviceRate is the service's -100 ... 100: slower speech gets longer.
  void handed(std::size_t id, std::size_t length, int serviceRate, Clock::time_point now);
  void begun(std::size_t id, Clock::time_point now);
  void ended(std::size_t id, Clock::time_point now);  // or cancelled
  void answered(Clock::time_point now);               // the service answered a fresh request
  void forget();                                      // every text cancelled at once

  bool outstanding() const { return !texts_.empty(); }
  Hearing hearing(Clock::time_point now) const;
  bool askDue(Clock::time_point now) const;

  // A text's deadline from its begin: well beyond how long it takes to say.
  static Clock::duration estimate(std::size_t length, int serviceRate);

 private:
  struct Text {
    Clock::duration estimate;
    Clock::time_point handed;
    Clock::time_point begun;
    bool hasBegun = false;
  };
  std::map<std::size_t, Text> texts_;
  // Reports may come before the id of their text is known.
  std::map<std::size_t, Clock::time_point> begunEarly_;
  std::set<std::size_t> endedEarly_;
  Clock::time_point lastEvent_{};  // a text of ours begun or ended
  Clock::time_point lastHeard_{};  // any sign of life
};

}  // namespace korali
