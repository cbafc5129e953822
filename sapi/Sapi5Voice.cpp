#include "sapi/Sapi5Voice.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "console/Console.h"
#include "platform/audio/Audio.h"
#include "platform/speechd/SpeechDispatcher.h"
#include "platform/system/Text.h"

namespace korali {
namespace {

namespace speechd = platform::speechd;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::uint32_t kStillSpeaking = 2980;
constexpr auto kHealthWait = milliseconds(2000);

// The texts handed to the service and not yet ended or cancelled. The service reports on
// its own thread, and may report a text before say() has returned its id.
struct Outstanding {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::size_t, Clock::time_point> deadlines;
  std::set<std::size_t> endedEarly;
  Clock::time_point lastDeadline{};
  Sapi5Events events;
};

Outstanding texts;

void onEvent(speechd::Event event, std::size_t id) {
  std::lock_guard lock(texts.mutex);
  if (event == speechd::Event::Begin) {
    texts.events.begun = Clock::now();
    return;
  }
  if (event == speechd::Event::Cancel) texts.events.cancelled = Clock::now();
  if (texts.deadlines.erase(id) == 0) texts.endedEarly.insert(id);
  texts.changed.notify_all();
}

// A text queues behind the ones before it; its deadline is a generous guess of how long it
// takes to say, so that a service that stops sounding cannot keep us waiting for ever.
void track(std::size_t id, std::size_t length, int serviceRate) {
  const double speed = std::max(0.3, 1.0 + serviceRate / 100.0 * 2.0);
  const auto estimate = milliseconds(2000 + static_cast<long>(150.0 * static_cast<double>(length) / speed));
  std::lock_guard lock(texts.mutex);
  const bool ended = texts.endedEarly.erase(id) > 0;
  // Ids only grow: reports of older texts (cancelled after a stop forgot them) are done with.
  texts.endedEarly.erase(texts.endedEarly.begin(), texts.endedEarly.lower_bound(id));
  if (ended) return;
  texts.lastDeadline = std::max(texts.lastDeadline, Clock::now()) + estimate;
  texts.deadlines[id] = texts.lastDeadline;
}

void forgetAll() {
  std::lock_guard lock(texts.mutex);
  texts.deadlines.clear();
  texts.endedEarly.clear();
  texts.lastDeadline = {};
}

// Waits up to `timeout` for every text to end; drops those past their deadline. Returns
// whether texts remain and whether any was dropped.
std::pair<bool, bool> waitForEnd(Clock::duration timeout) {
  std::unique_lock lock(texts.mutex);
  texts.changed.wait_for(lock, timeout, [] { return texts.deadlines.empty(); });
  bool overdue = false;
  const auto now = Clock::now();
  std::erase_if(texts.deadlines, [&](const auto& entry) {
    const bool late = entry.second < now;
    overdue = overdue || late;
    return late;
  });
  return {!texts.deadlines.empty(), overdue};
}

struct InstanceState {
  bool started = false;
  bool lost = false;
  Sapi5Choice choice;
};

InstanceState& stateOf(const Sapi5Instance& instance) {
  static InstanceState sapi51, sapi54;
  return &instance == &kSapi54 ? sapi54 : sapi51;
}

bool isBrazilian(const speechd::Voice& v) { return platform::equalsIgnoringCase(v.language, "pt-BR"); }

// The installed voices as numbered for the user: each voice's own sound only, Brazilian
// Portuguese ones first. Listing takes seconds, so it is done once per run and only when a
// voice other than the first is asked for.
const std::vector<speechd::Voice>& installedVoices() {
  static std::optional<std::vector<speechd::Voice>> listed;
  if (!listed) {
    listed.emplace();
    for (auto& v : speechd::voices()) {
      if (v.variant.empty() || v.variant == "none") listed->push_back(std::move(v));
    }
    std::stable_partition(listed->begin(), listed->end(), isBrazilian);
  }
  return *listed;
}

// Voice 1 is the service's own voice for Brazilian Portuguese, which is what the list puts
// first, so the common choice needs no listing. False when another voice was asked for and
// none is installed.
bool selectVoice(int& voice, int& rate, std::string& name) {
  if (voice != 1) {
    const auto& all = installedVoices();
    if (all.empty()) return false;
    if (voice < 1 || voice > static_cast<int>(all.size())) {
      voice = 1;
      rate = 0;
    } else {
      name = all[static_cast<std::size_t>(voice - 1)].name;
      return speechd::setLanguage(all[static_cast<std::size_t>(voice - 1)].language) &&
             speechd::setVoice(name);
    }
  }
  return speechd::setLanguage("pt-BR");
}

// A service that looks healthy but cannot play begins a text and never ends it.
bool speaksAtAll() {
  const int id = speechd::say(" ");
  if (id < 0) return false;
  track(static_cast<std::size_t>(id), 1, 0);
  const bool ended = !waitForEnd(kHealthWait).first;
  forgetAll();
  return ended;
}

}  // namespace

bool sapi5Start(const Sapi5Instance& instance, int voice, int rate, int, const std::string& outputFile) {
  InstanceState& s = stateOf(instance);
  s = InstanceState{};
  if (!outputFile.empty() || !speechd::open(onEvent)) return false;
  if (voice < 1) {
    voice = 1;  // out of range: the first voice, at the normal rate
    rate = 0;
  }
  std::string name;
  if (!selectVoice(voice, rate, name)) return false;
  const int serviceRate = std::clamp(rate, -10, 10) * 10;
  speechd::setRate(serviceRate);
  if (!speaksAtAll()) {
    speechd::close();
    return false;
  }
  s.choice = {voice, name, serviceRate};
  s.started = true;
  return true;
}

void sapi5Speak(const Sapi5Instance& instance, const std::string& text) {
  InstanceState& s = stateOf(instance);
  const std::string spoken = text.empty() ? " " : text;
  const int id = speechd::say(platform::cp1252ToUtf8(spoken));
  if (id < 0) {
    platform::playBell();
    s.lost = true;
    return;
  }
  track(static_cast<std::size_t>(id), spoken.size(), s.choice.serviceRate);
}

bool sapi5IsSpeaking(const Sapi5Instance& instance) {
  if (!speechd::alive()) {
    stateOf(instance).lost = true;
    forgetAll();
    return false;
  }
  const auto [speaking, overdue] = waitForEnd(milliseconds(20));
  if (overdue) stateOf(instance).lost = true;
  if (speaking) console::postToConsole(kStillSpeaking);
  return speaking;
}

bool sapi5Stop(const Sapi5Instance& instance) {
  if (!speechd::cancel()) {
    stateOf(instance).lost = true;
    return true;
  }
  console::sleepAndPump(50);
  forgetAll();
  return false;
}

void sapi5Finish(const Sapi5Instance& instance) {
  // A voice that is no longer heard has nothing left to wait for.
  while (!stateOf(instance).lost && sapi5IsSpeaking(instance)) console::sleepAndPump(300);
  forgetAll();
  speechd::close();
  stateOf(instance).started = false;
}

bool sapi5Lost(const Sapi5Instance& instance) {
  const InstanceState& s = stateOf(instance);
  return s.started && s.lost;
}

std::vector<Sapi5VoiceEntry> sapi5Voices() {
  std::vector<Sapi5VoiceEntry> out;
  if (!speechd::isOpen()) return out;
  for (const auto& v : installedVoices()) out.push_back({v.name, v.language});
  return out;
}

Sapi5Events sapi5LastEvents() {
  std::lock_guard lock(texts.mutex);
  return texts.events;
}

Sapi5Choice sapi5Choice(const Sapi5Instance& instance) { return stateOf(instance).choice; }

}  // namespace korali
