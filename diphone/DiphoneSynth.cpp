/*
 * Turns a phoneme string into database keys and has their sounds appended and played. sayPhonemes
 * takes chunks from nextChunk, sayGroup splits each one recursively into pieces, sayPiece makes
 * keys of them, and sayKey replaces a key the database lacks with shorter ones. stressMode is
 * carried across these steps through one string and decides whether units are shortened. synthInit
 * must succeed before synthSpeak is heard; synthUnits takes the same path with probing on and
 * collects the keys instead.
 */
#include "diphone/DiphoneSynth.h"

#include <string_view>

#include "diphone/DiphoneDatabase.h"
#include "diphone/LetterToSound.h"

namespace korali {
namespace {

using namespace diphone;

constexpr const char* kDatabaseName = "DIFONES2";
constexpr std::size_t kChunkLength = 40;
constexpr std::size_t kPieceKeyLength = 12;
constexpr std::size_t kChunkGrowsUpTo = 8;  // a "/" ends a chunk longer than this

int wordPause = 100;
// 2 from a capital vowel to the end of its piece, 0 after that piece, 1 at the start of a string
// or at a "[". appendDiphone shortens for 0 and 1 alike, but not for 2.
int stressMode = 1;
bool punctuationPauses = true;
std::vector<std::string>* unitLog = nullptr;  // set while synthUnits lists the units

bool isIn(char c, std::string_view set) { return c != '\0' && set.find(c) != std::string_view::npos; }
bool isConsonant(char c) { return isIn(c, "bcdfgjklmnpqrstvxz"); }
bool isVowel(char c) { return isIn(c, "AEIOUaeiouwy"); }
bool isSemivowel(char c) { return isIn(c, "wy"); }
bool isNasalMark(char c) { return isIn(c, "^~"); }
bool isStressedVowel(char c) { return isIn(c, "AEIOU"); }

void logUnit(std::string unit) {
  if (unitLog) unitLog->push_back(std::move(unit));
}

// A missing key longer than 2 characters is split at its end where possible, and each part is
// tried in the same way: "$bra" becomes "$br" at 0.9 of x and "$a" at x. Upper-casing the key for
// the index does not lose the stress, because that travels in mode.
void sayKey(const std::string& k, int mode, double x) {
  const bool clip = !k.empty() && k.front() == '_';
  if (clip ? appendClip(k) : appendDiphone(k, mode, x)) {
    logUnit(clip ? k : databaseKey(k));
    return;
  }
  const std::size_t n = k.size();
  if (n <= 2) {
    appendNoise();
    logUnit("#");
    return;
  }
  const char z = k.back();
  const std::string_view key(k);
  if (isVowel(z)) {
    sayKey(k.substr(0, n - 1), mode, 0.9 * x);
    sayKey(std::string("$") + z, mode, x);
  } else if (key.ends_with("CIRC") && n > 6) {
    // "$paCIRC" becomes "$p" and "$aCIRC". The second has 6 characters and is not split again;
    // without that limit it would turn into itself and the recursion would not end.
    sayKey(k.substr(0, n - 5), mode, 0.9 * x);
    sayKey("$" + k.substr(n - 5), mode, x);
  } else if (key.ends_with("TIL")) {
    const std::string b = k.substr(0, n - 3);
    const char last = b.empty() ? '\0' : b.back();
    if (isIn(last, "IUiu")) {
      sayKey(b, mode, 0.9 * x);
    } else {
      sayKey(b + "CIRC", 2, 0.9 * x);
    }
    sayKey("$nn", 1, 0.9);
  } else {
    logUnit("-" + (clip ? k : databaseKey(k)));
  }
}

void sayPiece(std::string_view p, double x) {
  if (p.front() == '_') {
    // A recorded character: "_" and the character's code; the rest of the piece is not used.
    std::string key = "_";
    if (p.size() > 1) key += std::to_string(static_cast<unsigned char>(p[1]));
    sayKey(key, stressMode, x);
    return;
  }
  std::string key = "$";
  bool stressed = false;
  for (char c : p) {
    if (isStressedVowel(c)) {
      stressMode = 2;
      stressed = true;
    }
    if (c == '^' || c == '~') {
      // A nasal mark ends the key: "pa~" says "$paTIL", and letters after the mark start a new
      // key.
      sayKey(key + (c == '^' ? "CIRC" : "TIL"), stressMode, x);
      key = "$";
    } else if (key.size() < kPieceKeyLength) {
      key += c;
    }
  }
  if (key.size() > 1) sayKey(key, stressMode, x);
  if (stressed) stressMode = 0;
}

// Splits a group into pieces: a leading consonant cluster, final consonants, a final
// semivowel and a final s are said apart.
void sayGroup(std::string_view g, double x) {
  const std::size_t n = g.size();
  if (n == 0) return;
  if (n == 1) return sayPiece(g, x);
  const auto first = [&](std::size_t count) { return g.substr(0, count); };
  if (n > 2) {
    const std::string_view head = first(2);
    if (isConsonant(g[0]) && isConsonant(g[1]) && head != "dj" && head != "nh" && head != "rr" && head != "ks" &&
        first(3) != "tch") {
      // "pra" gives "p" and then the group "ra", while "dj", "rr", "ks" and "tch" stay whole.
      sayPiece(first(1), 1.0);
      return sayGroup(g.substr(1), x);
    }
    if (g.ends_with("rr")) {
      sayGroup(first(n - 2), x);
      return sayPiece("rr", x);
    }
    if (isConsonant(g[n - 1])) {
      sayGroup(first(n - 1), x);
      return sayPiece(g.substr(n - 1), x);
    }
  }
  const char last = g[n - 1];
  const char before = g[n - 2];
  if (isSemivowel(last)) {
    if (isVowel(before) && n > 2) {
      // The vowel is said twice: "pay" gives "pa" at 0.6 and then "ay".
      sayGroup(first(n - 1), 0.6);
      return sayPiece(g.substr(n - 2), x);
    }
    if (isNasalMark(before) && n > 3) {
      // The vowel keeps its nasal mark as a circumflex; the semivowel goes between them.
      sayGroup(std::string(first(n - 2)) + "^", 0.6);
      // "pa~w" gives "pa^" at 0.6 and then "aw~", as sayPiece needs the mark last to put it in the
      // same key.
      const char piece[] = {g[n - 3], last, before};
      return sayPiece(std::string_view(piece, 3), x);
    }
    if (isNasalMark(before) && n == 3) {
      const char piece[] = {g[0], g[2], g[1]};
      return sayPiece(std::string_view(piece, 3), x);
    }
  }
  // A nasal mark and a semivowel alone have no vowel to carry the mark: they are said as
  // they stand, the mark's key first and then the semivowel's.
  if (g != "_s" && last == 's') {
    // Only two-letter groups get here, as a longer one ending in s was split above; "_s" is a
    // recorded character.
    sayGroup(first(n - 1), 0.7);
    return sayPiece("s", x);
  }
  sayPiece(g, x);
}

int punctuationPause(char c) {
  switch (c) {
    case '.': return 8000;
    case ',': return 4000;
    case ';': return 6000;
    case ':': return 8000;
    default: return 0;
  }
}

// Cuts the next chunk of the phoneme string from position pos on.
std::string nextChunk(const std::string& s, std::size_t& pos) {
  // pos must be inside the string. Each call moves it on by at least one character, so the loop in
  // sayPhonemes ends.
  if (s[pos] == '[') {
    stressMode = 1;
    ++pos;
  }
  std::string chunk;
  const auto append = [&](char c) {
    if (chunk.size() < kChunkLength) chunk += c;
  };
  while (pos < s.size() && s[pos] != ' ' && s[pos] != ']') {
    const char c = s[pos];
    if (c == '/') {
      ++pos;
      if (chunk.size() > kChunkGrowsUpTo) break;
    } else if (c == '_') {
      append('_');
      // The character after "_" is taken as it stands, so a space, "]" or "/" there does not end
      // the chunk.
      if (pos + 1 < s.size()) append(s[pos + 1]);
      pos = std::min(pos + 2, s.size());
    } else {
      append(c);
      ++pos;
    }
  }
  if (pos < s.size() && (s[pos] == ' ' || s[pos] == ']')) ++pos;
  if (punctuationPauses && chunk.size() == 2 && chunk[0] == '_' && punctuationPause(chunk[1]) > 0) {
    appendSilence(punctuationPause(chunk[1]));
    chunk.clear();
  }
  return chunk;
}

void sayPhonemes(const std::string& s, bool noPunctuationPauses) {
  emptyBuffer();
  stressMode = 1;
  punctuationPauses = !noPunctuationPauses;
  std::size_t pos = 0;
  while (pos < s.size()) {
    sayGroup(nextChunk(s, pos), 1.0);
    // A chunk that ended at "]" or "/" is followed by the word pause; one that ended at a space is
    // not, nor is the last.
    if (pos < s.size() && s[pos - 1] != ' ') appendSilence(wordPause);
  }
  flushBuffer();
}

}  // namespace

void diphoneSynthStart() { synthSetTiming(400, 0, 100); }

int synthInit() {
  synthFinish();
  // The order matters: the name goes into the file names, and openDatabase sets the folder the
  // rule files are read from. The buffer comes last, so after a failure synthSpeak does nothing.
  setDatabaseName(kDatabaseName);
  if (!openDatabase()) return 1;
  if (!loadRuleFile(diphoneFolder() + "regras.rgr")) return 2;
  if (!loadExceptionFile(diphoneFolder() + "portug.exc")) return 2;
  allocateBuffer();
  return 0;
}

void synthSetTiming(int cut, int minimum, int newWordPause) {
  setShortening(cut, minimum);
  wordPause = newWordPause;
}

void synthSpeak(const std::string& phonemes, bool noPunctuationPauses) {
  if (!bufferAllocated()) return;
  sayPhonemes(phonemes, noPunctuationPauses);
}

void synthFinish() {
  releaseBuffer();
  freeRules();
  closeDatabase();
}

std::string diphoneDatabaseName() { return databaseName(); }
std::string synthLettersFolder() { return lettersFolder(); }

std::vector<std::string> synthUnits(const std::string& phonemes, bool noPunctuationPauses) {
  std::vector<std::string> units;
  unitLog = &units;
  setProbing(true);
  sayPhonemes(phonemes, noPunctuationPauses);
  setProbing(false);
  unitLog = nullptr;
  return units;
}

void setSoundImageObserver(SoundImageObserver observer) { setImageObserver(std::move(observer)); }

}  // namespace korali
