/*
 * Finds the stressed vowel of a word by scanning it from the end. A written accent decides at
 * once; otherwise a small state machine takes one letter per step and carries the best position so
 * far until it reaches stop or runs out of letters. Positions are 1-based.
 */
#include "tts/Stress.h"

#include <string>

#include "tts/Letters.h"

namespace korali::tts {
namespace {

constexpr std::string_view kAccented = "\xE0\xE1\xE2\xE3\xE9\xEA\xED\xF3\xF4\xF5\xFA";
constexpr std::string_view kVowels = "aeiouwy\xFC";

bool in(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

enum class State {
  start,
  afterFinalVowel,
  seek,
  seekDiphthong,
  vowelAfterU,
  uBeforeVowel,
  finalU,
  finalI,
  finalUi,
  finalConsonant,
  finalM,
  stop
};

struct Step {
  State state;
  int r;
};

// One step of the machine at the letter c of position i; returns the new state and result.
Step step(State state, char c, int i, int r) {
  switch (state) {
    // A final s leaves the state unchanged, so "casas" is stressed like "casa": the last a is
    // noted, s moves on to seek, and the a at position 2 stops the scan.
    case State::start:
      if (in(c, "aeo")) return {State::afterFinalVowel, i};
      if (c == 'u') return {State::finalU, i};
      if (c == 'i') return {State::finalI, i};
      if (c == 's') return {State::start, r};
      if (c == 'm') return {State::finalM, r};
      return {State::finalConsonant, r};
    case State::afterFinalVowel:
      if (c == 'u') return {State::vowelAfterU, r};
      if (in(c, "aeiowy\xFC")) return {State::stop, i};
      return {State::seek, r};
    case State::seek:
      if (in(c, "aeo")) return {State::stop, i};
      // The i or u is provisional. In "feira" the e before the i takes the stress, position 2; in
      // "vida" the v confirms the i.
      if (in(c, "iu")) return {State::seekDiphthong, i};
      return {State::seek, r};
    case State::seekDiphthong:
      if (in(c, "aeo")) return {State::stop, i};
      if (c == 'u') return {State::uBeforeVowel, r};
      return {State::stop, r};
    case State::vowelAfterU:
      // Here i + 1 is the u and i + 2 the vowel after it. In "lua" the u is stressed, while in
      // "sangue" the u after g is passed over and the search goes on to the a.
      if (in(c, "gq")) return {State::seek, i + 2};
      return {State::stop, i + 1};
    case State::uBeforeVowel:
      return {State::stop, in(c, "gq") ? i + 2 : i + 1};
    case State::finalU:
      return {State::stop, in(c, "aeio") ? i : r};
    case State::finalI:
      if (in(c, "aeo")) return {State::finalI, i};
      if (c == 'u') return {State::finalUi, r};
      return {State::stop, r};
    case State::finalUi:
      return {State::stop, in(c, "gq") ? i + 2 : i + 1};
    // A word ending in another consonant is stressed on its last vowel: "falar" gives 4.
    case State::finalConsonant:
      if (in(c, kVowels)) return {State::stop, i};
      return {State::finalConsonant, r};
    case State::finalM:
      if (in(c, "iou")) return {State::stop, i};
      if (in(c, "ae")) return {State::afterFinalVowel, i};
      return {State::start, r};
    case State::stop:
      break;
  }
  return {State::stop, r};
}

}  // namespace

int stressPosition(std::string_view word) {
  const std::string w = lowerText(word);
  const int n = static_cast<int>(w.size());
  bool anyVowel = false;
  for (int i = n; i >= 1; --i) {
    if (in(w[i - 1], kAccented)) return i;
    anyVowel = anyVowel || in(w[i - 1], kVowels);
  }
  if (!anyVowel) return 0;
  Step s{State::start, 0};
  // When the letters run out before stop, the last noted position stands: "que" ends in seek with
  // 3.
  for (int i = n; i >= 1 && s.state != State::stop; --i) s = step(s.state, w[i - 1], i, s.r);
  return s.r;
}

}  // namespace korali::tts
