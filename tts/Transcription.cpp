/*
 * Rewrites pattern lines into phoneme lines by ordered, context-sensitive rules. transcribeTokens
 * takes each word through the exceptions and the stress lookup, then transcribeWord walks it from
 * left to right and asks findRule for the first rule that fits at each position. Rules lie in
 * buckets by the code of their middle's first character and keep their file order, so an earlier
 * line wins over a later one. The buckets and the sorted exceptions are module state and have to
 * be loaded first; without rules a word yields only its separator. Liaison runs last, because it
 * needs the finished list.
 */
#include "tts/Transcription.h"

#include <algorithm>
#include <array>

#include "tts/DataFile.h"
#include "tts/Letters.h"
#include "tts/Stress.h"

namespace korali::tts {
namespace {

// Limits the middle as well as both contexts; a longer part is cut, not refused.
constexpr std::size_t kContextLength = 5;
constexpr std::size_t kReplacementLength = 20;
// Of the up to 20 characters stored for a replacement, transcribeWord emits from the first 11.
constexpr std::size_t kReplacementUsed = 11;
constexpr std::size_t kExceptionLineLength = 255;
// Bucket 0 holds code 32, so a middle that begins with "A" (65) goes to bucket 33.
constexpr int kFirstBucket = 32;

std::array<std::vector<TranscriptionRule>, 256 - kFirstBucket> buckets;

struct PalavraAlias {
  std::string word;
  std::string alias;
};

std::vector<PalavraAlias> exceptions;

// Both matchers use '\0' for a position outside the word, and it belongs to no set.
bool in(char c, std::string_view set) { return c != '\0' && set.find(c) != std::string_view::npos; }

// The sets are in code page 1252. Their literals are split after an escape because a hex escape
// takes in every hex digit that follows, such as the "a" or "b" of the next run.
constexpr std::string_view kVowels = "AEIOU\xC0\xC1\xC2\xC3\xC9\xCA\xCC\xCD\xD3\xD4\xD5\xD9\xDA\xDC"
                                     "aeiou\xE0\xE1\xE2\xE3\xE9\xEA\xEC\xED\xF3\xF4\xF5\xF9\xFA\xFC";
constexpr std::string_view kConsonants = "BCDFGHJKLMNPQRSTVWXYZ\xC7\xD1" "bcdfghjklmnpqrstvwxyz\xE7\xF1";
constexpr std::string_view kFrontVowels = "EI\xC9\xCD" "ei\xE9\xED";
constexpr std::string_view kBackVowels = "AO\xC1\xC2\xD3\xD4" "ao\xE1\xE2\xF3\xF4";
constexpr std::string_view kLiquidsNasals = "LMNRZlmnrz";
constexpr std::string_view kFinalConsonants = "NRSnrs";

// The part of line from pos up to the delimiter (or the end); pos moves past the delimiter.
std::string part(std::string_view line, std::size_t& pos, char delimiter, std::size_t maxLength) {
  // Without its delimiter a part takes the rest of the line and leaves pos past the end, so the
  // parts after it come out empty. loadRules relies on this to drop lines that have no middle.
  if (pos >= line.size()) return {};
  auto end = line.find(delimiter, pos);
  if (end == std::string_view::npos) end = line.size();
  std::string out(line.substr(pos, std::min(end - pos, maxLength)));
  pos = end + 1;
  return out;
}

// Reads the context from left to right, starting at the letter after the middle. Some symbols
// consume a letter, while "%", "*" and "[" only look, so the symbol after them sees the same
// letter.
bool rightMatches(std::string_view context, std::string_view word, std::size_t cursor) {
  const std::size_t n = word.size();
  auto letter = [&](std::size_t i) { return i < n ? word[i] : '\0'; };
  for (char symbol : context) {
    const char c = letter(cursor);
    switch (symbol) {
      case '#':
        if (!in(c, kVowels)) return false;
        ++cursor;
        break;
      case '%':
        if (cursor < n) return false;
        break;
      case '&':
        if (!in(c, kLiquidsNasals)) return false;
        ++cursor;
        break;
      case '*':
        if (!in(c, kConsonants) || c == 'L' || c == 'R') return false;
        break;
      case '+':
        if (!in(c, kFrontVowels)) return false;
        ++cursor;
        break;
      // Holds at the end of the word or before a consonant other than H. With the middle "IN" it
      // accepts VINDO (next letter D) and refuses VINHO (next letter H).
      case '[':
        if (cursor < n && (!in(c, kConsonants) || c == 'H')) return false;
        break;
      // Skips one S if there is one and cannot fail. The context "\%" after the A of MAS steps
      // over the S and then finds the end of the word.
      case '\\':
        if (c == 'S') ++cursor;
        break;
      default:
        if (c != symbol || cursor >= n) return false;
        ++cursor;
    }
  }
  return true;
}

// cursor is the 1-based position of the letter before the middle; 0 is before the start.
bool leftMatches(std::string_view context, std::string_view word, std::size_t cursor) {
  // The last symbol of the context stands next to the middle, so the context is read backwards
  // while cursor moves towards the start.
  for (auto it = context.rbegin(); it != context.rend(); ++it) {
    const char c = cursor >= 1 ? word[cursor - 1] : '\0';
    switch (*it) {
      case '#':
        if (!in(c, kVowels)) return false;
        break;
      // Consumes no letter, hence continue: the decrement below would wrap the unsigned cursor at
      // 0.
      case '%':
        if (cursor != 0) return false;
        continue;
      case ']':
        if (!in(c, kBackVowels)) return false;
        break;
      // Accepts either the start of the word, without moving, or a vowel, which is consumed.
      case '_':
        if (cursor == 0) continue;
        if (!in(c, kVowels)) return false;
        break;
      case '|':
        if (!in(c, kFinalConsonants)) return false;
        break;
      default:
        if (cursor == 0 || c != *it) return false;
    }
    // A symbol that gets here has matched a real letter, so cursor is at least 1.
    --cursor;
  }
  return true;
}

// Returns the first fitting rule of the bucket, or null. The 0-based pos is also the 1-based
// position of the letter before it, which is what leftMatches expects: at pos 2 of CASA the left
// context starts with letter 2, the first A.
const TranscriptionRule* findRule(std::string_view word, std::size_t pos) {
  const auto code = static_cast<unsigned char>(word[pos]);
  if (code < kFirstBucket) return nullptr;
  for (const auto& rule : buckets[code - kFirstBucket]) {
    if (word.substr(pos, rule.middle.size()) != rule.middle) continue;
    if (!leftMatches(rule.left, word, pos)) continue;
    if (rightMatches(rule.right, word, pos + rule.middle.size())) return &rule;
  }
  return nullptr;
}

bool isPauseCharacter(char c) { return in(c, " !(),.:;?"); }

}  // namespace

bool loadRules(std::string_view fileName) {
  // The old table goes first, so a failed load leaves no rules behind.
  releaseRules();
  const auto lines = readDataLines(fileName);
  if (!lines) return false;
  bool anyRule = false;
  for (const auto& line : *lines) {
    if (line.starts_with(';')) continue;
    TranscriptionRule rule;
    std::size_t pos = 0;
    // The line "A(B)C=x|" gives left "A", middle "B", right "C" and replacement "x"; text after
    // the bar is ignored.
    rule.left = part(line, pos, '(', kContextLength);
    rule.middle = part(line, pos, ')', kContextLength);
    rule.right = part(line, pos, '=', kContextLength);
    rule.replacement = part(line, pos, '|', kReplacementLength);
    // A rule without a middle could never advance the walk; one below code 32 has no bucket.
    if (rule.middle.empty() || static_cast<unsigned char>(rule.middle[0]) < kFirstBucket) continue;
    buckets[static_cast<unsigned char>(rule.middle[0]) - kFirstBucket].push_back(std::move(rule));
    anyRule = true;
  }
  // A file without a single rule (empty, or not a rules file) would silence every word.
  return anyRule;
}

void releaseRules() {
  for (auto& bucket : buckets) bucket.clear();
}

bool loadExceptions(std::string_view fileName) {
  releaseExceptions();
  const auto lines = readDataLines(fileName);
  if (!lines) return false;
  for (const auto& raw : *lines) {
    if (exceptions.size() == kMaxExceptions) break;
    // The added "|=|" supplies delimiters a line may lack. "CASA=KAZA" becomes "CASA=KAZA|=|",
    // with eq at 4 and bar at 9, so the alias is "KAZA". An empty line is left with just these 3
    // characters and is skipped.
    const std::string line = upperText(std::string_view(raw).substr(0, kExceptionLineLength)) + "|=|";
    if (line.size() == 3) continue;
    const auto eq = line.find('=');
    const auto bar = line.find('|', eq + 1);
    exceptions.push_back({line.substr(0, eq), line.substr(eq + 1, bar - eq - 1)});
  }
  // The binary search in applyExceptions needs this order. A stable sort keeps duplicates in file
  // order, so the first one in the file is found.
  std::stable_sort(exceptions.begin(), exceptions.end(),
                   [](const PalavraAlias& a, const PalavraAlias& b) { return a.word < b.word; });
  return true;
}

void releaseExceptions() { exceptions.clear(); }

void applyExceptions(std::string& word) {
  // The stem loses its final S or M letters one by one; they come back as the suffix.
  for (std::size_t length = word.size(); length > 0; --length) {
    const std::string_view stem = std::string_view(word).substr(0, length);
    const auto it = std::lower_bound(exceptions.begin(), exceptions.end(), stem,
                                     [](const PalavraAlias& e, std::string_view w) { return e.word < w; });
    if (it != exceptions.end() && it->word == stem) {
      word = it->alias + word.substr(length);
      return;
    }
    // HOMENS is looked up as HOMENS and HOMEN, then the N ends the search.
    if (stem.back() != 'S' && stem.back() != 'M') return;
  }
}

bool isUnstressedWord(std::string_view word) {
  static constexpr std::string_view kListed[] = {"POR", "DAS", "DOS", "COM", "N\xC3O", "SIM"};
  return word.size() <= 2 || std::find(std::begin(kListed), std::end(kListed), word) != std::end(kListed);
}

void transcribeWord(std::string_view word, int stress, std::vector<std::string>& list) {
  bool markerDue = stress >= 1;
  std::string current;
  std::size_t pos = 0;
  while (pos < word.size()) {
    const TranscriptionRule* rule = findRule(word, pos);
    if (rule == nullptr) {
      // A letter that no rule reads is skipped without a sound.
      ++pos;
      continue;
    }
    const std::string_view replacement = std::string_view(rule->replacement).substr(0, kReplacementUsed);
    for (char c : replacement) {
      // stress is 1-based and pos 0-based. With stress 2, a rule at pos 1 gets the marker before
      // its first character, and markerDue keeps it to one per word.
      if (markerDue && static_cast<int>(pos) + 1 >= stress) {
        current += '>';
        markerDue = false;
      }
      // "k&s" gives two lines: "k" is pushed here and "s" after the loop. The clear is needed
      // because a moved-from string has no certain content.
      if (c == '&') {
        list.push_back(std::move(current));
        current.clear();
      } else {
        current += c;
      }
    }
    if (!replacement.empty()) {
      list.push_back(std::move(current));
      current.clear();
    }
    pos += rule->middle.size();
  }
  // current is empty here, so this adds the empty line that separates words and that applyLiaison
  // counts on.
  list.push_back(std::move(current));
}

std::vector<std::string> transcribeTokens(const std::vector<std::string>& patterns) {
  std::vector<std::string> list;
  list.reserve(patterns.size() * 8);
  for (const auto& line : patterns) {
    list.push_back(";" + line);
    // The first four characters of a pattern line are not part of the word; they stay visible in
    // the ";" line above.
    std::string word = upperText(line.size() > 4 ? std::string_view(line).substr(4) : std::string_view());
    if (word.empty()) {
      list.push_back("__");
      list.emplace_back();
    } else if (isPauseCharacter(word[0])) {
      if (word[0] != ' ') list.push_back(std::string("_") + word[0]);
    } else {
      applyExceptions(word);
      // Stress is worked out after the exceptions, so it refers to the letters of the alias.
      transcribeWord(word, isUnstressedWord(word) ? 0 : stressPosition(word), list);
    }
  }
  list.push_back("__");
  applyLiaison(list);
  return list;
}

void applyLiaison(std::vector<std::string>& list) {
  // Before the ";" line of a word stand the separator (i - 1) and the last phoneme of the word
  // before (i - 2). In ";..", "r2", "", ";..", "a" the second ";" line is at 3 and "r2" at 1,
  // which makes 3 the first useful index.
  for (std::size_t i = 3; i + 1 < list.size(); ++i) {
    if (!list[i].starts_with(';')) continue;
    std::string_view next(list[i + 1]);
    if (next.starts_with('\xA8') || next.starts_with('>')) next.remove_prefix(1);
    if (next.empty() || !in(next[0], "aeiouwy")) continue;
    std::string& last = list[i - 2];
    if (last == "r2") last = "r";
    if (last == "s2") last = "z";
  }
}

}  // namespace korali::tts
