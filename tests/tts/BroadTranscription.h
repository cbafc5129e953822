// A broad transcription common to our phoneme names and espeak-ng's (pt-br, "-x --sep=_"),
// so that the two can be compared word by word. One character a segment:
//   vowels a e i o u (glides i u included), nasal vowels A E I O U;
//   consonants p b t d k g f v s z m n l, S (sh), Z (zh), J (nh), r (tap), x (strong r),
//   C (tx), D (dj); lh is l and the glide i, as espeak-ng writes it (l j) before a vowel.
// Mapping of our names: a @ -> a; e eh -> e; o oh -> o; i y -> i; u w -> u; an en in on un ->
// A E I O U; sh zh nh -> S Z J; lh -> li; r r2 -> r; rr -> x; s2 -> s; tx dj -> C D.
// Mapping of espeak-ng's: a & -> a; e E -> e; o O -> o; i I y j i; -> i; u U w -> u; "~" makes
// the unit's first vowel nasal; N after a vowel makes it nasal; * R r -> r; x h -> x;
// n^ tS dZ -> J C D; l^ -> li; "@-", "@", ";", "#" are dropped; a unit like eI or &U~ is its vowels.
// Then, on both sides: a vowel before a nasal coda (N, or m/n not followed by a vowel) becomes
// nasal, and a glide between them is dropped (eIN, eImp -> E); nasal e loses a following
// glide (final -em); a nasal vowel before m, n or nh followed by a vowel becomes oral; l not
// followed by a vowel becomes u; s and z not followed by a vowel become s.
// Mid vowels (e/E, o/O) and a/& are merged: their choice is lexical and the two systems
// pick them by different rules; the synthesizer still receives our finer names.
//
// The fine transcription keeps apart what the broad one merges, except a/&: open e and o
// are 3 and c (our eh oh, espeak-ng's E O), and the glides are j and w (our y w; espeak-ng's
// j w, and any vowel after the first in one of its units, as in eI or iU); lh is l j, a coda
// l is w.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korali::tts::testing {

struct BroadWord {
  std::string segments;   // one character a segment
  std::string stressKey;  // the stressed vowel and the number of vowels after it, or empty
};

enum class Detail { Broad, Fine };

// Our phoneme lines of one word (">" and "¨" markers kept, pauses and headers left out).
BroadWord broadFromOurs(const std::vector<std::string>& phonemes, Detail detail = Detail::Broad);
// One line of espeak-ng's output for one word.
BroadWord broadFromEspeak(std::string_view line, Detail detail = Detail::Broad);

}  // namespace korali::tts::testing
