#include "diphone/LetterToSound.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/system/Paths.h"

namespace korali {
namespace {

constexpr std::size_t kFieldLength = 5;
constexpr std::size_t kPhonemesLength = 11;
constexpr std::size_t kWordRoom = 257;
constexpr std::size_t kMaxExceptions = 15000;
constexpr std::size_t kExceptionLineRoom = 255;
constexpr std::string_view kExceptionTail = "|=|";

struct SoundRule {
  std::string leftContext;
  std::string focus;
  std::string rightContext;
  std::string phonemes;
};

struct Exception {
  std::string word;
  std::string replacement;
};

// One bucket per code 32 (blank) to 95 ("_"); each holds its rules in file order.
constexpr int kFirstBucket = 32;
constexpr int kBucketCount = 64;
std::array<std::vector<SoundRule>, kBucketCount> buckets;
std::vector<Exception> exceptions;

// Character classes, over single bytes.
enum : unsigned {
  kVowel = 1,
  kConsonant = 2,
  kMark = 4,
  kPunctuation = 8,
};
const std::array<unsigned, 256> classes = [] {
  std::array<unsigned, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) {
    table[c] = kConsonant;
    table[c - 'a' + 'A'] = kConsonant;
  }
  for (unsigned char c : std::string_view("AEIOUaeiou")) table[c] = kVowel;
  for (unsigned char c : std::string_view("\"'^`~")) table[c] = kMark;
  for (unsigned char c : std::string_view(" !,.:;?")) table[c] = kPunctuation;
  return table;
}();

bool is(char c, unsigned cls) { return (classes[static_cast<unsigned char>(c)] & cls) != 0; }
bool isVowel(char c) { return is(c, kVowel); }
bool isConsonant(char c) { return is(c, kConsonant); }
bool isLetter(char c) { return is(c, kVowel | kConsonant); }
bool isMark(char c) { return is(c, kMark); }
bool isWordCharacter(char c) { return is(c, kVowel | kConsonant | kMark); }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ---- Rule file ----

// Cuts the text up to the delimiter (or to the end when it is missing) into field, keeping
// at most room characters, and moves past the delimiter.
std::string takeField(std::string_view& rest, char delimiter, std::size_t room) {
  std::size_t end = rest.find(delimiter);
  std::string_view field = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return std::string(field.substr(0, room));
}

void readRuleLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line.front() == ';') return;
  SoundRule rule;
  rule.leftContext = takeField(line, '(', kFieldLength);
  rule.focus = takeField(line, ')', kFieldLength);
  rule.rightContext = takeField(line, '=', kFieldLength);
  rule.phonemes = takeField(line, '|', kPhonemesLength);
  // A rule without a focus would never advance the scan, and one whose focus begins
  // outside the buckets could never be tried: neither is kept.
  if (rule.focus.empty()) return;
  int code = static_cast<unsigned char>(rule.focus.front());
  if (code < kFirstBucket || code >= kFirstBucket + kBucketCount) return;
  // Rules of one focus character stay together in file order even when the file lists
  // them in several runs.
  buckets[code - kFirstBucket].push_back(std::move(rule));
}

// ---- Exception file ----

void readExceptionLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return;
  // The line and its "|=|" tail share 255 characters; a longer line would lose its tail
  // (and part of its replacement), so it is not used at all.
  if (line.size() + kExceptionTail.size() > kExceptionLineRoom) return;
  std::string text(line);
  text += kExceptionTail;
  std::size_t equals = text.find('=');
  std::size_t bar = text.find('|', equals + 1);
  exceptions.push_back({text.substr(0, equals), text.substr(equals + 1, bar - equals - 1)});
}

const Exception* findException(std::string_view word) {
  auto it = std::lower_bound(exceptions.begin(), exceptions.end(), word,
                             [](const Exception& e, std::string_view w) { return std::string_view(e.word) < w; });
  return it != exceptions.end() && it->word == word ? &*it : nullptr;
}

// ---- Text preparation ----

// What each code from 128 up becomes; an empty entry means "no mapping". Upper-case
// letters map to lower case and keep their accent only as the mark after the vowel.
std::array<std::string_view, 128> buildHighMapping() {
  std::array<std::string_view, 128> map{};
  static const std::array<char, 128> self = [] {
    std::array<char, 128> s{};
    for (int i = 0; i < 128; ++i) s[i] = static_cast<char>(128 + i);
    return s;
  }();
  auto itself = [&](int from, int to) {
    for (int c = from; c <= to; ++c) map[c - 128] = std::string_view(&self[c - 128], 1);
  };
  itself(128, 128);
  itself(133, 135);
  itself(137, 137);
  itself(145, 151);
  itself(153, 153);
  itself(161, 165);
  itself(167, 172);
  itself(174, 181);
  itself(183, 191);
  itself(215, 215);
  itself(247, 247);
  map[160 - 128] = " ";
  // Letters 192-222 (upper case) and 224-254 (lower case) share their mapping.
  static constexpr std::array<std::string_view, 31> letters = {
      "a`", "a'", "a^", "a~", "a~", "aa", "ae", "\xE7",  // À Á Â Ã Ä Å Æ Ç
      "e`", "e'", "e^", "e\"",                           // È É Ê Ë
      "i`", "i'", "i^", "i\"",                           // Ì Í Î Ï
      "",   "nh", "o`", "o'", "o^", "o~", "o`", "",      // Ð Ñ Ò Ó Ô Õ Ö ×
      "oe", "u`", "u'", "u^", "u",  "y",  "th"};        // Ø Ù Ú Û Ü Ý Þ
  for (int i = 0; i < 31; ++i) {
    if (192 + i == 215) continue;  // × and ÷ are themselves
    map[192 + i - 128] = letters[i];
    map[224 + i - 128] = letters[i];
  }
  map[223 - 128] = "ss";  // ß
  map[255 - 128] = "y";   // ÿ
  return map;
}

const std::array<std::string_view, 128>& highMapping() {
  static const auto map = buildHighMapping();
  return map;
}

// W and Y next to a letter are the vowels u and i (Wagner, Yolanda).
char respellSemivowel(std::string_view text, std::size_t i) {
  char c = text[i];
  bool letterBefore = i > 0 && isAsciiLetter(text[i - 1]);
  bool letterAfter = i + 1 < text.size() && isAsciiLetter(text[i + 1]);
  if (!letterBefore && !letterAfter) return c;
  if (c == 'W' || c == 'w') return 'u';
  if (c == 'Y' || c == 'y') return 'i';
  return c;
}

std::string prepareText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'' && i > 0 && (text[i - 1] == 'D' || text[i - 1] == 'd')) continue;
    char c = respellSemivowel(text, i);
    unsigned char code = static_cast<unsigned char>(c);
    std::string_view mapping;
    if (code >= 128) {
      mapping = highMapping()[code - 128];
      if (mapping == "\xE7") mapping = "ss";  // ç is spoken as "ss"
    } else if (code >= 32) {
      mapping = std::string_view(&c, 1);
    }
    if (mapping.empty()) {
      // An unmapped character becomes a word of its own holding code 0, which is spelled.
      out += ' ';
      out += '\0';
      out += ' ';
    } else {
      out += mapping;
    }
  }
  return out;
}

// ---- Words ----

struct Word {
  std::string text;  // the word buffer, at most kWordRoom characters
  int vowels = 0;
  bool accentSeen = false;
};

// Cuts the next word of the prepared text from position p on; false at the end.
bool nextWord(const std::string& prepared, std::size_t& p, Word& word) {
  while (p < prepared.size() && prepared[p] == ' ') ++p;
  if (p >= prepared.size()) return false;
  word = Word{};
  char c = lower(prepared[p]);
  if (!isLetter(c)) {
    word.text.assign(1, c);
    ++p;
    return true;
  }
  // A word longer than the word buffer is cut there; the rest starts the next word.
  while (p < prepared.size() && isWordCharacter(prepared[p]) && word.text.size() < kWordRoom) {
    c = lower(prepared[p]);
    word.text += c;
    if (isVowel(c)) ++word.vowels;
    ++p;
    if (p < prepared.size() && isMark(prepared[p]) && prepared[p] != '"') word.accentSeen = true;
  }
  return true;
}

void respellWord(Word& word) {
  std::string_view stem = word.text;
  const Exception* found = findException(stem);
  while (!found && !stem.empty() && (stem.back() == 's' || stem.back() == 'm')) {
    stem.remove_suffix(1);
    if (!stem.empty()) found = findException(stem);
  }
  if (!found) return;
  std::string respelled = found->replacement;
  respelled += std::string_view(word.text).substr(stem.size());
  if (respelled.size() > kWordRoom) respelled.resize(kWordRoom);
  word.text = std::move(respelled);
}

// ---- Stress ----

enum class StressState { Start, Oxytone, AfterM, AfterS, AfterIU, AfterVowel, InnerIU, MarkHere, MarkNext };

// The character at 1-based position i, or 0 when i lies outside the word.
char at(const std::string& w, std::size_t i) { return i >= 1 && i <= w.size() ? w[i - 1] : '\0'; }

bool afterGOrQ(const std::string& w, std::size_t i) {
  char before = at(w, i - 1);
  return at(w, i) == 'u' && (before == 'g' || before == 'q');
}

// The state after the character at position i (scanning from the end); innerIU is the
// position of the i or u that led to InnerIU.
StressState stressStep(StressState state, const std::string& w, std::size_t i, std::size_t innerIU) {
  char c = at(w, i);
  switch (state) {
    case StressState::Start:
      if (isOneOf(c, "aeo")) return StressState::AfterVowel;
      if (isOneOf(c, "iu")) return StressState::AfterIU;
      if (isOneOf(c, "lnrxz")) return StressState::Oxytone;
      if (c == 'm') return StressState::AfterM;
      if (c == 's') return StressState::AfterS;
      return state;
    case StressState::Oxytone:
      return isVowel(c) ? StressState::MarkHere : state;
    case StressState::AfterM:
      if (isOneOf(c, "ae")) return StressState::AfterVowel;
      if (isOneOf(c, "iu")) return StressState::AfterIU;
      if (c == 'o') return StressState::MarkHere;
      return state;
    case StressState::AfterS:
      if (isOneOf(c, "aeo")) return StressState::AfterVowel;
      if (isOneOf(c, "iu")) return StressState::AfterIU;
      return state;
    case StressState::AfterIU:
      return isConsonant(c) || afterGOrQ(w, i - 1) ? StressState::MarkNext : StressState::MarkHere;
    case StressState::AfterVowel:
      if (isOneOf(c, "aeo")) return StressState::MarkHere;
      if (afterGOrQ(w, i) && isOneOf(at(w, i + 1), "ei")) return state;  // silent u: consegue, parque
      if (isOneOf(c, "iu")) return StressState::InnerIU;
      return state;
    case StressState::InnerIU: {
      char x = at(w, innerIU + 1);
      char y = at(w, innerIU + 2);
      bool nhOrRr = (x == 'n' && y == 'h') || (x == 'r' && y == 'r');
      bool open = !isOneOf(x, "lmnrz") || (!nhOrRr && (!isConsonant(y) || y == 'h'));
      return !isConsonant(c) && !afterGOrQ(w, i) && open ? StressState::MarkHere : StressState::MarkNext;
    }
    default:
      return state;
  }
}

void markStress(Word& word) {
  std::string& w = word.text;
  if (word.accentSeen || word.vowels == 0) return;
  if (word.vowels == 1 && (w.empty() || w.back() != 'l')) return;
  StressState state = StressState::Start;
  std::size_t innerIU = 0;
  for (std::size_t i = w.size(); i >= 1; --i) {
    StressState next = stressStep(state, w, i, innerIU);
    if (next == StressState::InnerIU && state != StressState::InnerIU) innerIU = i;
    state = next;
    if (state == StressState::MarkHere || state == StressState::MarkNext) {
      // Decided at the first character, the mark still goes where the state says: uma, vida.
      std::size_t mark = state == StressState::MarkHere ? i : i + 1;
      w[mark - 1] = upper(w[mark - 1]);
      return;
    }
  }
  // The scan ran out before the vowel before the i or u: that i or u is stressed (dia, ia).
  if (state == StressState::InnerIU) w[innerIU - 1] = upper(w[innerIU - 1]);
}

// ---- Output ----

bool isSpelled(const std::string& w) {
  if (!w.empty() && w.front() == '\0') return true;
  return std::all_of(w.begin(), w.end(), [](char c) { return is(c, kConsonant | kPunctuation); });
}

void spellWord(const std::string& w, std::string& out) {
  for (char c : w) {
    out += "[ /_";
    out += c;
    out += ']';
  }
}

struct Scan {
  const std::string& w;
  long n() const { return static_cast<long>(w.size()); }
  bool inside(long s) const { return s >= 1 && s <= n(); }
  char at(long s) const { return inside(s) ? w[s - 1] : '\0'; }
};

bool isAO(char c) { return isOneOf(c, "aoAO"); }

// Moves s over one or more vowels or marks in direction step; false when there is none at s.
bool skipVowelsAndMarks(const Scan& scan, long& s, long step) {
  if (!scan.inside(s) || !is(scan.at(s), kVowel | kMark)) return false;
  while (scan.inside(s) && is(scan.at(s), kVowel | kMark)) s += step;
  return true;
}

// Matches one left-context symbol at scan position s, moving s leftwards.
bool matchLeft(const Scan& scan, char symbol, long& s) {
  char c = scan.at(s);
  switch (symbol) {
    case '#':
      return skipVowelsAndMarks(scan, s, -1);
    case '%':
      return !scan.inside(s);
    case ']':
      if (isAO(c)) return --s, true;
      if (isMark(c) && isAO(scan.at(s - 1))) return s -= 2, true;
      return false;
    case '_':
      if (s == 0) return true;
      if (isVowel(c)) return --s, true;
      if (isMark(c) && isVowel(scan.at(s - 1))) return s -= 2, true;
      return false;
    case '|':
      if (scan.inside(s) && isOneOf(c, "nrs")) return --s, true;
      return false;
    default:
      if (scan.inside(s) && upper(c) == symbol) return --s, true;
      return false;
  }
}

// Matches one right-context symbol at scan position s, moving s rightwards.
bool matchRight(const Scan& scan, char symbol, long& s) {
  char c = scan.at(s);
  switch (symbol) {
    case '#':
      return skipVowelsAndMarks(scan, s, +1);
    case '%':
      return !scan.inside(s);
    case '&':
      if (scan.inside(s) && isOneOf(c, "lnmrz")) return ++s, true;
      return false;
    case '*':
      return scan.inside(s) && isConsonant(c) && c != 'r' && c != 'l';
    case '+':
      if (!scan.inside(s) || !isOneOf(c, "EIei")) return false;
      s += isMark(scan.at(s + 1)) ? 2 : 1;
      return true;
    case '[':
      return s == scan.n() + 1 || (scan.inside(s) && isConsonant(c) && c != 'h');
    case '\\':
      if (scan.inside(s) && c == 's') ++s;
      return true;
    default:
      if (scan.inside(s) && upper(c) == symbol) return ++s, true;
      return false;
  }
}

bool ruleMatches(const SoundRule& rule, const Scan& scan, long f) {
  for (std::size_t k = 0; k < rule.focus.size(); ++k) {
    long s = f + static_cast<long>(k);
    if (!scan.inside(s) || upper(scan.at(s)) != rule.focus[k]) return false;
  }
  long s = f - 1;
  for (auto it = rule.leftContext.rbegin(); it != rule.leftContext.rend(); ++it) {
    if (!matchLeft(scan, *it, s)) return false;
  }
  s = f + static_cast<long>(rule.focus.size());
  for (char symbol : rule.rightContext) {
    if (!matchRight(scan, symbol, s)) return false;
  }
  return true;
}

const SoundRule* findRule(const Scan& scan, long f) {
  int code = static_cast<unsigned char>(upper(scan.at(f)));
  if (code < kFirstBucket || code >= kFirstBucket + kBucketCount) return nullptr;
  for (const SoundRule& rule : buckets[code - kFirstBucket]) {
    if (ruleMatches(rule, scan, f)) return &rule;
  }
  return nullptr;
}

void applyRules(const std::string& w, std::string& out) {
  Scan scan{w};
  out += '[';
  long f = 1;
  while (f <= scan.n()) {
    char c = scan.at(f);
    const SoundRule* rule = findRule(scan, f);
    std::string segment = rule ? rule->phonemes : std::string(" /_") + upper(c);
    if (c >= 'A' && c <= 'Z' && isVowel(c)) {
      auto vowel = std::find_if(segment.begin(), segment.end(), isVowel);
      if (vowel != segment.end()) *vowel = upper(*vowel);
    }
    out += segment;
    f += rule ? static_cast<long>(rule->focus.size()) : 1;
    if (f <= scan.n()) out += '/';
  }
  out += ']';
}

}  // namespace

void letterToSoundStart() {
  freeRules();
  exceptions.clear();
}

bool loadRuleFile(const std::string& path) {
  freeRules();
  exceptions.clear();
  std::ifstream file(platform::hostPath(path), std::ios::binary);
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) readRuleLine(line);
  return true;
}

bool loadExceptionFile(const std::string& path) {
  exceptions.clear();
  std::ifstream file(platform::hostPath(path), std::ios::binary);
  if (!file) return false;
  std::string line;
  while (exceptions.size() < kMaxExceptions && std::getline(file, line)) readExceptionLine(line);
  // Byte order, a prefix before the longer word; equal words keep file order so the
  // first line for a word is the one found.
  std::stable_sort(exceptions.begin(), exceptions.end(),
                   [](const Exception& a, const Exception& b) { return a.word < b.word; });
  return true;
}

void freeRules() {
  for (auto& bucket : buckets) bucket.clear();
}

std::string textToPhonemes(const std::string& text) {
  std::string prepared = prepareText(text);
  std::string out;
  std::size_t p = 0;
  Word word;
  while (nextWord(prepared, p, word)) {
    respellWord(word);
    markStress(word);
    if (isSpelled(word.text)) {
      spellWord(word.text, out);
    } else {
      applyRules(word.text, out);
    }
  }
  return out;
}

}  // namespace korali
