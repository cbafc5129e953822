/*
 * Makes espeak-ng say a made-up word around a pair of phonemes and finds where the two lie in the
 * recording. unitFor gives each phoneme its espeak-ng notation, and carrierOf builds the word from
 * it. speakCarrier has it spoken, then walks the reported phoneme events beside the units sent,
 * turning them into a boundary and two middles. The callback leaves its results in file-level
 * buffers, so one carrier is spoken at a time, between startEspeak and stopEspeak.
 */
#include "voice/br4/Carrier.h"

#include <espeak-ng/speak_lib.h>

#include <cstring>
#include <map>

namespace korali::br4 {
namespace {

// Level 75 is about 118 Hz, range 0 flat.
constexpr int kPitch = 75, kRange = 0;

struct Event {
  std::string name;
  int64_t sample;
};

// Filled by collect over possibly many callbacks for one carrier; speakCarrier empties both before
// each synthesis, since event positions index into the samples from the carrier's start.
std::vector<int16_t> collected;
std::vector<Event> events;

int collect(short* wav, int count, espeak_EVENT* event) {
  if (wav != nullptr && count > 0) collected.insert(collected.end(), wav, wav + count);
  for (; event != nullptr && event->type != espeakEVENT_LIST_TERMINATED; ++event) {
    if (event->type == espeakEVENT_PHONEME) {
      // The name field is a fixed array that a long name can fill without a terminator, hence the
      // bounded length.
      events.push_back({std::string(event->id.string, strnlen(event->id.string, sizeof event->id.string)), event->sample});
    }
  }
  return 0;
}

// Such events are skipped only before a unit and after the last one; inside a two-part unit they
// count as a mismatch.
bool isPause(const std::string& name) { return name.empty() || name[0] == '_' || name == ";"; }

struct Spoken {
  std::string text;                      // espeak-ng's phoneme notation
  std::vector<std::vector<std::string>> units;
  std::size_t first = 0;                 // index of the diphone's first unit, or of the unit after a silence
};

void append(Spoken& spoken, const Unit& unit, bool stressed) {
  if (!spoken.units.empty() && !unit.vowel) {
    // espeak-ng joins neighbouring consonants (t+S into tS): keep them apart.
    static const std::string vowelEnds = "aeiouEO&yw";
    // Looks at the last character of the previous unit: s then t gives "s|t", while a then t gives
    // "at". A nasal vowel ends in its N part, so a consonant after it gets the bar.
    if (vowelEnds.find(spoken.units.back().back().back()) == std::string::npos) spoken.text += '|';
  }
  if (stressed) spoken.text += '\'';
  for (const std::string& part : unit.espeak) spoken.text += part;
  spoken.units.push_back(unit.espeak);
}

// "ta X Y a": "tat" before a vowel X and "ta" after a vowel Y, so that vowels meet
// consonants; the diphone's first vowel carries the stress so espeak-ng does not reduce it.
Spoken carrierOf(const Unit& first, const Unit& second) {
  static const Unit t{"t", {"t"}, false, false}, a{"a", {"a"}, true, true};
  const bool silentFirst = first.espeak.empty(), silentSecond = second.espeak.empty();
  // One vowel of the carrier is stressed. For a-s the text is "tat'asa" with first = 3; for s-t
  // neither is a vowel, so the opening a takes the stress: "t'as|ta" with first = 2. After a
  // silence there is no opening a, and the closing one takes it: "s'a".
  const bool stressFirst = first.vowel, stressSecond = !first.vowel && second.vowel;
  Spoken spoken;
  if (!silentFirst) {
    append(spoken, t, false);
    append(spoken, a, !stressFirst && !stressSecond);
    if (first.vowel) append(spoken, t, false);
    spoken.first = spoken.units.size();
    append(spoken, first, stressFirst);
  }
  if (silentFirst) spoken.first = 0;
  if (!silentSecond) {
    append(spoken, second, stressSecond);
    if (second.vowel) append(spoken, t, false);
    append(spoken, a, silentFirst && !stressSecond);
  }
  return spoken;
}

}  // namespace

// Returns false and leaves unit alone for an unknown name. Silence is known but has no espeak
// parts, which is how the other functions recognise it.
bool unitFor(const std::string& name, Unit& unit) {
  struct Entry {
    std::vector<std::string> espeak;
    bool vowel, voiced;
  };
  static const std::map<std::string, Entry> table = {
      {"a", {{"a"}, true, true}},        {"@", {{"&"}, true, true}},       {"e", {{"e"}, true, true}},
      {"eh", {{"E"}, true, true}},       {"i", {{"i"}, true, true}},       {"o", {{"o"}, true, true}},
      {"oh", {{"O"}, true, true}},       {"u", {{"u"}, true, true}},       {"an", {{"&~", "N"}, true, true}},
      {"en", {{"e~", "N"}, true, true}}, {"in", {{"i~", "N"}, true, true}}, {"on", {{"o~", "N"}, true, true}},
      {"un", {{"u~", "N"}, true, true}}, {"y", {{"y"}, false, true}},     {"w", {{"w"}, false, true}},
      {"p", {{"p"}, false, false}},      {"b", {{"b"}, false, true}},      {"t", {{"t"}, false, false}},
      {"d", {{"d"}, false, true}},       {"k", {{"k"}, false, false}},     {"g", {{"g"}, false, true}},
      {"f", {{"f"}, false, false}},      {"v", {{"v"}, false, true}},      {"s", {{"s"}, false, false}},
      {"z", {{"z"}, false, true}},       {"sh", {{"S"}, false, false}},    {"zh", {{"Z"}, false, true}},
      {"m", {{"m"}, false, true}},       {"n", {{"n"}, false, true}},      {"nh", {{"n^"}, false, true}},
      {"l", {{"l"}, false, true}},       {"lh", {{"l^"}, false, true}},    {"r", {{"*"}, false, true}},
      {"rr", {{"x"}, false, false}},     {"r2", {{"x"}, false, false}},    {"tx", {{"tS"}, false, false}},
      {"dj", {{"dZ"}, false, true}},     {"s2", {{"s"}, false, false}},    {"_", {{}, false, false}},
  };
  const auto found = table.find(name);
  if (found == table.end()) return false;
  unit = {name, found->second.espeak, found->second.vowel, found->second.voiced};
  return true;
}

bool startEspeak(int wordsPerMinute) {
  if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS) <= 0) return false;
  espeak_SetSynthCallback(collect);
  if (espeak_SetVoiceByName("pt-br") != EE_OK) return false;
  espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
  espeak_SetParameter(espeakPITCH, kPitch, 0);
  espeak_SetParameter(espeakRANGE, kRange, 0);
  return true;
}

void stopEspeak() { espeak_Terminate(); }

int espeakRate() { return 22050; }

std::string espeakVersion() {
  const char* path = nullptr;
  return espeak_Info(&path);
}

// At least one of the two units must have a sound, or there would be no begins or middles to read
// below.
bool speakCarrier(const Unit& first, const Unit& second, Carrier& out, std::string& why) {
  const Spoken spoken = carrierOf(first, second);
  const std::string input = "[[" + spoken.text + "]]";
  collected.clear();
  events.clear();
  espeak_Synth(input.c_str(), input.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO | espeakPHONEMES, nullptr, nullptr);
  espeak_Synchronize();
  out.samples = collected;
  // Match the events to the units sent; a unit ends where the next event of any kind begins.
  // A unit's middle is that of its first part: a nasal vowel's steady part is the vowel.
  std::vector<int64_t> begins, middles, ends;
  std::size_t e = 0;
  const auto nextStart = [&] { return e < events.size() ? events[e].sample : static_cast<int64_t>(collected.size()); };
  for (const std::vector<std::string>& unit : spoken.units) {
    while (e < events.size() && isPause(events[e].name)) ++e;
    begins.push_back(nextStart());
    for (const std::string& part : unit) {
      if (e >= events.size() || events[e].name != part) {
        why = "espeak-ng spoke \"" + (e < events.size() ? events[e].name : std::string("nothing")) + "\" for \"" +
              part + "\" in " + spoken.text;
        return false;
      }
      ++e;
      // The event index has already moved on, so nextStart is the end of this part. With "&~" at
      // 1000, "N" at 3000 and the next event at 3600, the middle is 2000 and the unit's end 3600.
      if (&part == &unit.front()) middles.push_back((begins.back() + nextStart()) / 2);
    }
    ends.push_back(nextStart());
  }
  while (e < events.size() && isPause(events[e].name)) ++e;
  if (e != events.size()) {
    why = "espeak-ng spoke more than was sent in " + spoken.text;
    return false;
  }
  const std::size_t i = spoken.first;
  // Beside a silence there is no middle to measure, so that side's middle is set to the boundary
  // itself; the caller puts its own distance there.
  if (first.espeak.empty()) {
    out.boundary = begins[0];
    out.firstMiddle = out.boundary;
    out.secondMiddle = middles[0];
  } else {
    out.boundary = ends[i];
    out.firstMiddle = middles[i];
    out.secondMiddle = second.espeak.empty() ? out.boundary : middles[i + 1];
  }
  return true;
}

}  // namespace korali::br4
