/*
 * Reduces our phoneme names and espeak-ng's output to the same one-character segments, so that
 * words can be compared. Each entry point translates its own notation into a list of Seg through
 * its tables, marking the stressed vowel. Both then hand the list to finish, which applies the
 * context rules common to the two sides and builds the segment string and the stress key. Symbols
 * carries the chosen detail through these steps, since it decides which characters stand for
 * glides.
 */
#include "tests/tts/BroadTranscription.h"

#include <map>

namespace korali::tts::testing {
namespace {

// The stress travels with its segment, so erasing a neighbour cannot move it to another vowel.
struct Seg {
  char symbol;
  bool stressed;
};

// kOral and kNasal are parallel: the same index holds a vowel and its nasal form, so their order
// must stay equal.
constexpr std::string_view kOral = "aeiou";
constexpr std::string_view kNasal = "AEIOU";
constexpr char kOpenE = '3';
constexpr char kOpenO = 'c';

bool isVowel(char c) {
  return kOral.find(c) != std::string_view::npos || kNasal.find(c) != std::string_view::npos || c == kOpenE ||
         c == kOpenO;
}
// Open e and o share the nasal form of the close ones, so going back through oral gives 'e' or
// 'o', not the open vowel. Other characters pass unchanged.
char nasal(char c) {
  if (c == kOpenE) return 'E';
  if (c == kOpenO) return 'O';
  const auto i = kOral.find(c);
  return i == std::string_view::npos ? c : kNasal[i];
}
char oral(char c) {
  const auto i = kNasal.find(c);
  return i == std::string_view::npos ? c : kOral[i];
}

// The glides of each transcription, and the vowel-like symbols a consonant may lean on.
struct Symbols {
  Detail detail;
  char glideI() const { return detail == Detail::Fine ? 'j' : 'i'; }
  char glideU() const { return detail == Detail::Fine ? 'w' : 'u'; }
  // In the broad transcription this is true of each i and u, full vowels included, as glides have
  // no character of their own there.
  bool isGlide(char c) const { return c == glideI() || c == glideU(); }
  // A position past the end counts as no nucleus, so callers may ask about i + 1 on the last
  // segment.
  bool nucleus(const std::vector<Seg>& s, std::size_t i) const {
    return i < s.size() && (isVowel(s[i].symbol) || isGlide(s[i].symbol));
  }
};

// Makes the vowel before position i nasal, dropping a glide between a vowel and i; returns
// the position after that vowel.
std::size_t nasaliseBefore(std::vector<Seg>& s, std::size_t i, const Symbols& sym) {
  // Needs i of at least 1. For e, i with i at 2, the glide goes, e becomes E and 1 is returned. A
  // glide with no vowel before it is kept.
  if (i >= 2 && sym.isGlide(s[i - 1].symbol) && isVowel(s[i - 2].symbol)) {
    s.erase(s.begin() + static_cast<long>(i) - 1);
    --i;
  }
  s[i - 1].symbol = nasal(s[i - 1].symbol);
  return i;
}

BroadWord finish(std::vector<Seg> s, const Symbols& sym) {
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i].symbol;
    // N is a coda wherever it stands; m and n only when no vowel or glide follows.
    const bool coda = c == 'N' || ((c == 'm' || c == 'n') && !sym.nucleus(s, i + 1));
    if (coda && i > 0 && sym.nucleus(s, i - 1)) {
      // The coda goes first, so that i then names the segment after the vowel: k a N t a becomes k
      // A t a and the scan goes on at t.
      s.erase(s.begin() + static_cast<long>(i));
      i = nasaliseBefore(s, i, sym);
    } else if (c == 'N') {
      // An N with no vowel before it has nothing to make nasal and just disappears.
      s.erase(s.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  // A second pass, because it acts on the nasal vowels that the first one makes.
  for (std::size_t i = 0; i < s.size(); ++i) {
    char& c = s[i].symbol;
    // Erasing behind position i leaves the reference c valid for the tests that follow.
    if (c == 'E' && i + 1 < s.size() && s[i + 1].symbol == sym.glideI()) s.erase(s.begin() + static_cast<long>(i) + 1);
    // Our names may mark a vowel nasal before a nasal consonant that opens the next syllable: k A
    // m a becomes k a m a.
    if (kNasal.find(c) != std::string_view::npos && i + 1 < s.size() &&
        (s[i + 1].symbol == 'm' || s[i + 1].symbol == 'n' || s[i + 1].symbol == 'J') && sym.nucleus(s, i + 2)) {
      c = oral(c);
    }
    if (c == 'l' && !sym.nucleus(s, i + 1)) c = sym.glideU();
    if ((c == 's' || c == 'z') && !sym.nucleus(s, i + 1)) c = 's';
  }
  BroadWord word;
  for (std::size_t i = 0; i < s.size(); ++i) {
    word.segments += s[i].symbol;
    if (s[i].stressed && word.stressKey.empty()) {
      int after = 0;
      for (std::size_t j = i + 1; j < s.size(); ++j) after += isVowel(s[j].symbol) ? 1 : 0;
      // For k a z a with the first a stressed the key is "a1". Using the oral form keeps a
      // difference in nasality out of the key. Only the first stressed segment counts, and a word
      // without one keeps an empty key.
      word.stressKey = std::string(1, oral(s[i].symbol)) + std::to_string(after);
    }
  }
  return word;
}

// In a unit of espeak-ng's such as eI, iU or &U~, the vowels after the first are glides.
void glidesAfterTheNucleus(std::vector<Seg>& segs, std::size_t first, const Symbols& sym) {
  bool nucleus = false;
  for (std::size_t j = first; j < segs.size(); ++j) {
    char& c = segs[j].symbol;
    if (!isVowel(c)) continue;
    // The unit eI arrives as e i and becomes e j; iU becomes i w, its first vowel staying as it
    // is.
    if (nucleus && (c == 'i' || c == 'u')) c = c == 'i' ? sym.glideI() : sym.glideU();
    nucleus = true;
  }
}

}  // namespace

BroadWord broadFromOurs(const std::vector<std::string>& phonemes, Detail detail) {
  static const std::map<std::string, std::string, std::less<>> kNames = {
      {"a", "a"},  {"@", "a"},  {"e", "e"},  {"eh", "e"}, {"i", "i"},  {"y", "i"},  {"o", "o"},  {"oh", "o"},
      {"u", "u"},  {"w", "u"},  {"an", "A"}, {"en", "E"}, {"in", "I"}, {"on", "O"}, {"un", "U"}, {"sh", "S"},
      {"zh", "Z"}, {"nh", "J"}, {"lh", "li"}, {"r", "r"},  {"r2", "r"}, {"rr", "x"}, {"s2", "s"}, {"tx", "C"},
      {"dj", "D"}};
  // Only the names that differ from the broad table are listed; the rest fall through to it.
  static const std::map<std::string, std::string, std::less<>> kFineNames = {
      {"eh", "3"}, {"oh", "c"}, {"y", "j"}, {"w", "w"}, {"lh", "lj"}};
  std::vector<Seg> segs;
  for (std::string_view name : phonemes) {
    bool stressed = false;
    // The stress sign is looked for first, so it must stand before the other marker.
    if (name.starts_with('>')) {
      stressed = true;
      name.remove_prefix(1);
    }
    if (name.starts_with('\xA8')) name.remove_prefix(1);
    // A name in neither table stands for itself, which is how plain consonants such as "k" get
    // through.
    std::string symbol(name);
    if (const auto fine = kFineNames.find(name); detail == Detail::Fine && fine != kFineNames.end()) {
      symbol = fine->second;
    } else if (const auto broad = kNames.find(name); broad != kNames.end()) {
      symbol = broad->second;
    }
    for (char c : symbol) segs.push_back({c, stressed && isVowel(c)});
  }
  return finish(std::move(segs), Symbols{detail});
}

BroadWord broadFromEspeak(std::string_view line, Detail detail) {
  const Symbols sym{detail};
  static const std::map<char, char> kUnits = {
      {'a', 'a'}, {'&', 'a'}, {'e', 'e'}, {'E', 'e'}, {'i', 'i'}, {'I', 'i'}, {'y', 'i'}, {'j', 'i'},
      {'o', 'o'}, {'O', 'o'}, {'u', 'u'}, {'U', 'u'}, {'w', 'u'}, {'*', 'r'}, {'R', 'r'}, {'r', 'r'},
      {'x', 'x'}, {'h', 'x'}};
  static const std::map<char, char> kFineUnits = {{'E', kOpenE}, {'O', kOpenO}, {'j', 'j'}, {'w', 'w'}};
  std::vector<Seg> segs;
  std::size_t start = 0;
  // Stopping only past the end lets the last unit through: it sets end to the line's size and
  // start to one more. An empty line yields one empty unit and no segments.
  while (start <= line.size()) {
    auto end = line.find('_', start);
    if (end == std::string_view::npos) end = line.size();
    std::string unit(line.substr(start, end - start));
    start = end + 1;
    bool stressed = false;
    std::string cleaned;
    for (std::size_t i = 0; i < unit.size(); ++i) {
      const char c = unit[i];
      if (c == '\'') stressed = true;
      // Dropped before the symbols are read, so that a sign between two characters cannot hide a
      // pair such as tS.
      if (c == '\'' || c == ',' || c == ';' || c == '#' || c == '-' || c == '@' || c == ' ') continue;
      cleaned += c;
    }
    // Marks where this unit begins, so that nasality, glides and stress stay within it.
    const std::size_t first = segs.size();
    for (std::size_t i = 0; i < cleaned.size(); ++i) {
      const char c = cleaned[i];
      const char next = i + 1 < cleaned.size() ? cleaned[i + 1] : '\0';
      char symbol = '\0';
      // Pairs are tried before the tables, or n^ would come out as two segments. l^ also gives
      // two, the l here and the glide through the common push below.
      if (next == '^' && (c == 'n' || c == 'l')) {
        ++i;
        if (c == 'l') {
          segs.push_back({'l', false});
          symbol = sym.glideI();
        } else {
          symbol = 'J';
        }
      } else if (c == 't' && next == 'S') {
        symbol = 'C';
        ++i;
      } else if (c == 'd' && next == 'Z') {
        symbol = 'D';
        ++i;
      } else if (c == '~') {
        // The sign adds no segment and acts backwards: in &U~ the first vowel turns nasal, giving
        // A u, or A w in the fine form.
        for (std::size_t j = first; j < segs.size(); ++j) {
          if (isVowel(segs[j].symbol)) {
            segs[j].symbol = nasal(segs[j].symbol);
            break;
          }
        }
        continue;
      } else {
        const auto fine = kFineUnits.find(c);
        const auto it = kUnits.find(c);
        symbol = detail == Detail::Fine && fine != kFineUnits.end() ? fine->second : it != kUnits.end() ? it->second : c;
      }
      segs.push_back({symbol, false});
    }
    if (detail == Detail::Fine) glidesAfterTheNucleus(segs, first, sym);
    if (stressed) {
      // Wherever the sign stood in the unit, its first vowel takes the stress; in a unit without a
      // vowel the sign has no effect.
      for (std::size_t j = first; j < segs.size(); ++j) {
        if (isVowel(segs[j].symbol)) {
          segs[j].stressed = true;
          break;
        }
      }
    }
  }
  return finish(std::move(segs), sym);
}

}  // namespace korali::tts::testing
