#include "sapi/TextWatch.h"

#include <algorithm>

namespace korali {

using std::chrono::milliseconds;

// About 67 ms a character at the normal rate; 150 ms and two seconds more leave room for
// a slow voice and a loaded machine.
TextWatch::Clock::duration TextWatch::estimate(std::size_t length, int serviceRate) {
  const double speed = std::max(0.3, 1.0 + serviceRate / 100.0 * 2.0);
  return milliseconds(2000 + static_cast<long>(150.0 * static_cast<double>(length) / speed));
}

void TextWatch::handed(std::size_t id, std::size_t length, int serviceRate, Clock::time_point now) {
  lastHeard_ = std::max(lastHeard_, now);
  const bool ended = endedEarly_.erase(id) > 0;
  const auto early = begunEarly_.find(id);
  Text text{estimate(length, serviceRate), now, {}, early != begunEarly_.end()};
  if (text.hasBegun) text.begun = early->second;
  // Ids only grow: early reports of older texts (cancelled after a stop forgot them) are done with.
  endedEarly_.erase(endedEarly_.begin(), endedEarly_.upper_bound(id));
  begunEarly_.erase(begunEarly_.begin(), begunEarly_.upper_bound(id));
  if (!ended) texts_[id] = text;
}

void TextWatch::begun(std::size_t id, Clock::time_point now) {
  lastEvent_ = lastHeard_ = now;
  const auto text = texts_.find(id);
  if (text == texts_.end()) {
    begunEarly_[id] = now;
    return;
  }
  text->second.begun = now;
  text->second.hasBegun = true;
}

void TextWatch::ended(std::size_t id, Clock::time_point now) {
  lastEvent_ = lastHeard_ = now;
  if (texts_.erase(id) == 0) endedEarly_.insert(id);
}

void TextWatch::answered(Clock::time_point now) { lastHeard_ = std::max(lastHeard_, now); }

void TextWatch::forget() {
  texts_.clear();
  begunEarly_.clear();
  endedEarly_.clear();
}

Hearing TextWatch::hearing(Clock::time_point now) const {
  if (texts_.empty()) return Hearing::Idle;
  const auto speaking = std::find_if(texts_.begin(), texts_.end(), [](const auto& t) { return t.second.hasBegun; });
  if (speaking != texts_.end()) {
    return now - speaking->second.begun > speaking->second.estimate ? Hearing::Mute : Hearing::Speaking;
  }
  // Nothing of ours sounds: the first text's turn came when it was handed over or when the
  // service last spoke a text of ours, whichever was later.
  const Text& first = texts_.begin()->second;
  return now - std::max(first.handed, lastEvent_) > kWaitLimit ? Hearing::Waited : Hearing::Speaking;
}

bool TextWatch::askDue(Clock::time_point now) const { return !texts_.empty() && now - lastHeard_ >= kAskAfter; }

}  // namespace korali
