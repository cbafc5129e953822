#include "sapi/Sapi5Voice.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "console/Console.h"
#include "platform/audio/Audio.h"
#include "platform/speechd/SpeechDispatcher.h"
#include "platform/system/Text.h"
#include "sapi/TextWatch.h"

namespace korali {
namespace {

namespace speechd = platform::speechd;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::uint32_t kStillSpeaking = 2980;

// The texts handed to the service and how it reports them. The service reports on its own
// thread, and may report a text before say() has returned its id.
struct Outstanding {
  std::mutex mutex;
  std::condition_variable changed;
  TextWatch watch;
  Sapi5Events events;
};

Outstanding texts;

void onEvent(speechd::Event event, std::size_t id) {
  std::lock_guard lock(texts.mutex);
  const auto now = Clock::now();
  if (event == speechd::Event::Begin) {
    texts.events.begun = now;
    texts.watch.begun(id, now);
    return;
  }
  if (event == speechd::Event::Cancel) texts.events.cancelled = now;
  texts.watch.ended(id, now);
  texts.changed.notify_all();
}

void forgetAll() {
  std::lock_guard lock(texts.mutex);
  texts.watch.forget();
}

// What happened to the service, said after its name.
std::string aboutTheService(const char* utf8What) {
  return platform::utf8ToCp1252(speechd::serviceName() + " " + utf8What);
}

std::string whyNoService() {
  switch (speechd::failure()) {
    case speechd::Failure::NoLibrary:
      return platform::cp1252("a biblioteca do speech-dispatcher (libspeechd2) não está instalada");
    case speechd::Failure::NoDaemon: return aboutTheService("não está rodando e não pôde ser iniciado");
    case speechd::Failure::Hung: return aboutTheService("não responde");
    case speechd::Failure::Gone: return aboutTheService("foi encerrado");
    case speechd::Failure::Failed: return aboutTheService("falhou ao falar");
    case speechd::Failure::None: break;
  }
  return aboutTheService("recusou o pedido");
}

struct InstanceState {
  bool started = false;
  std::string trouble;  // why the voice is not heard, empty while it is
  Sapi5Choice choice;
};

InstanceState& stateOf(const Sapi5Instance& instance) {
  static InstanceState sapi51, sapi54;
  return &instance == &kSapi54 ? sapi54 : sapi51;
}

bool isBrazilian(const speechd::Voice& v) { return platform::equalsIgnoringCase(v.language, "pt-BR"); }

// The installed voices as numbered for the user: each voice's own sound only, Brazilian
// Portuguese ones first. Listing takes seconds, so it is done once per connection and only
// when a voice other than the first is asked for.
std::optional<std::vector<speechd::Voice>> listed;

const std::vector<speechd::Voice>& installedVoices() {
  if (!listed) {
    listed.emplace();
    for (auto& v : speechd::voices()) {
      if (v.variant.empty() || v.variant == "none") listed->push_back(std::move(v));
    }
    std::stable_partition(listed->begin(), listed->end(), isBrazilian);
  }
  return *listed;
}

bool selectListed(int voice, std::string& name) {
  const speechd::Voice& chosen = installedVoices()[static_cast<std::size_t>(voice - 1)];
  name = chosen.name;
  return speechd::setLanguage(chosen.language) && speechd::setVoice(name);
}

// Voice 1 is the service's own voice for Brazilian Portuguese, which is what the list puts
// first, so the common choice needs no listing; without such a voice it is the first one
// installed. False when none is installed.
bool selectVoice(int& voice, int& rate, std::string& name) {
  if (voice != 1) {
    const auto& all = installedVoices();
    if (all.empty()) return false;
    if (voice <= static_cast<int>(all.size())) return selectListed(voice, name);
    voice = 1;  // out of range: the first voice, at the normal rate
    rate = 0;
  }
  return speechd::setLanguage("pt-BR") || (!installedVoices().empty() && selectListed(1, name));
}

// A voice no longer heard: our texts still queued are cancelled, so that none sounds later
// over the built-in voice, and the reason kept for the user.
bool lose(InstanceState& s, std::string why, bool cancelQueued) {
  if (cancelQueued) speechd::cancel();
  forgetAll();
  s.trouble = std::move(why);
  return false;
}

bool loseService(InstanceState& s) { return lose(s, whyNoService(), false); }

}  // namespace

bool sapi5Start(const Sapi5Instance& instance, int voice, int rate, int, const std::string& outputFile) {
  InstanceState& s = stateOf(instance);
  s = InstanceState{};
  forgetAll();
  if (!outputFile.empty()) {
    s.trouble = aboutTheService("não grava a fala em arquivo");
    return false;
  }
  if (!speechd::isOpen()) listed.reset();  // voices may have come or gone since
  if (!speechd::open(onEvent, instance.voiceClass)) return loseService(s);
  if (voice < 1) {
    voice = 1;  // out of range: the first voice, at the normal rate
    rate = 0;
  }
  std::string name;
  if (!selectVoice(voice, rate, name)) {
    if (!speechd::isOpen()) return loseService(s);
    speechd::close();
    s.trouble = aboutTheService("não tem vozes");
    return false;
  }
  const int serviceRate = std::clamp(rate, -10, 10) * 10;
  if (!speechd::setRate(serviceRate)) return loseService(s);
  s.choice = {voice, name, serviceRate};
  s.started = true;
  return true;
}

void sapi5Speak(const Sapi5Instance& instance, const std::string& text) {
  InstanceState& s = stateOf(instance);
  if (!s.trouble.empty()) return;
  const std::string spoken = text.empty() ? " " : text;
  const int id = speechd::say(platform::cp1252ToUtf8(spoken));
  if (id < 0) {
    if (!speechd::alive()) {
      loseService(s);
      return;
    }
    platform::playBell();  // the service refused this text
    return;
  }
  std::lock_guard lock(texts.mutex);
  texts.watch.handed(static_cast<std::size_t>(id), spoken.size(), s.choice.serviceRate, Clock::now());
}

bool sapi5IsSpeaking(const Sapi5Instance& instance) {
  InstanceState& s = stateOf(instance);
  if (!s.started || !s.trouble.empty()) return false;
  if (!speechd::alive()) return loseService(s);
  Hearing hearing;
  bool ask;
  {
    std::unique_lock lock(texts.mutex);
    texts.changed.wait_for(lock, milliseconds(20), [] { return !texts.watch.outstanding(); });
    const auto now = Clock::now();
    hearing = texts.watch.hearing(now);
    ask = texts.watch.askDue(now);
  }
  if (hearing == Hearing::Mute || hearing == Hearing::Waited) {
    return lose(s,
                aboutTheService(hearing == Hearing::Mute ? "começou a falar e não terminou; o som não está saindo"
                                                         : "não começou a falar em 30 segundos"),
                true);
  }
  if (ask) {
    if (!speechd::answers()) return loseService(s);
    std::lock_guard lock(texts.mutex);
    texts.watch.answered(Clock::now());
  }
  if (hearing == Hearing::Idle) return false;
  console::postToConsole(kStillSpeaking);
  return true;
}

bool sapi5Stop(const Sapi5Instance& instance) {
  if (!speechd::cancel()) {
    if (stateOf(instance).started && !speechd::alive()) loseService(stateOf(instance));
    return true;
  }
  console::sleepAndPump(50);
  forgetAll();
  return false;
}

void sapi5Finish(const Sapi5Instance& instance) {
  InstanceState& s = stateOf(instance);
  // A voice that is no longer heard has nothing left to wait for.
  while (sapi5IsSpeaking(instance)) console::sleepAndPump(300);
  forgetAll();
  // A daemon that took texts and did not play them is not left running, if we started it.
  speechd::close(!s.trouble.empty());
  s.started = false;
}

std::string sapi5Trouble(const Sapi5Instance& instance) { return stateOf(instance).trouble; }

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
