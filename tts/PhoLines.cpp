/*
 * Works out duration and pitch for each phoneme and writes them as synthesizer lines.
 * buildPhoLines walks the list: a header line sets the pitch pattern and word length, an empty
 * line ends a word, and the rest goes through phonemeLine. fillDiphoneGap then puts a filler ahead
 * of the line if the voice lacks the pair. Run holds the state of one call, while the diphone
 * list, current phoneme and observer outlive it. Load the diphone list first, since an empty list
 * makes every pair a gap.
 */
#include "tts/PhoLines.h"

#include <algorithm>
#include <charconv>

#include "tts/DataFile.h"
#include "tts/Letters.h"
#include "tts/Prosody.h"

namespace korali::tts {
namespace {

constexpr char kUnstress = '\xA8';
constexpr int kStressScale = 145;
constexpr int kNoEntryDuration = 100;

std::vector<std::string> diphones;  // "first-second" in lower case, sorted
std::string currentPhoneme;         // carries over from one run to the next

bool isSymbol(char c) {
  return c == '2' || c == '@' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Loading and lookup both build their keys here, which is what makes the search ignore letter
// case.
std::string diphoneKey(std::string_view first, std::string_view second) {
  return lowerText(first) + "-" + lowerText(second);
}

// scale is a percentage. stressState is 0 before the word's first pitch point, 1 after it, 2 on
// the stressed phoneme and 3 from there on. previous starts as silence, so the first phoneme is
// checked against "_".
struct Run {
  double durationFactor;
  double pitchFactor;
  int scale = 100;
  std::string pattern = "555";
  int stressState = 0;
  std::size_t wordLength = 0;
  std::string previous = "_";
};

// Position and frequency of the current line's pitch point, or empty.
std::string pitchPoint(Run& run, bool atWordEnd) {
  // The pattern's digits serve the word's first phoneme, the stressed one and the last one, in
  // that order. A word that opens with its stress is already in state 2 and skips the first digit;
  // one that ends with it gets no third point.
  int digitIndex = 0, position = 50;
  switch (run.stressState) {
    case 0:
      run.stressState = 1;
      break;
    case 2:
      digitIndex = 1;
      position = 80;
      run.stressState = 3;
      break;
    case 3:
      if (!atWordEnd) return {};
      digitIndex = 2;
      break;
    default:
      return {};
  }
  const char digit = run.pattern[digitIndex];
  if (digit < '0' || digit > '9') return {};
  const int percent = frequencyTable()[digit - '0'];
  if (percent == 0) return {};
  // At a pitch factor of 0 or below (TOM -11 and lower) the synthesizer would refuse the
  // line; 1 Hz is the lowest it takes, and it raises that to its own lowest pitch.
  const auto hz = std::max(1LL, static_cast<long long>(percent * run.pitchFactor * baseFrequency()) / 100);
  // The product is cut to a whole number before and after the division: 110 percent at pitch
  // factor 0.5 and base 121 gives 6655, so 66 Hz.
  return std::to_string(position) + " " + std::to_string(hz);
}

DiphoneGapObserver gapObserver = nullptr;
void* gapContext = nullptr;

void fillDiphoneGap(Run& run, std::vector<std::string>& out) {
  // An empty line clears the phoneme but leaves previous alone, so the next word's first phoneme
  // is checked against the last one before the break.
  if (currentPhoneme.empty()) return;
  if (!hasDiphone(run.previous, currentPhoneme)) {
    if (gapObserver) gapObserver(run.previous, currentPhoneme, gapContext);
    // Silence is preferred after "r2" when the voice can join them, then "y" if it can follow the
    // previous phoneme, and plain silence as the last resort. Only the filler's left side is
    // checked.
    if (run.previous == "r2" && hasDiphone("r2", "_")) {
      out.push_back("_ 50");
    } else if (hasDiphone(run.previous, "y")) {
      out.push_back("y 50");
    } else {
      out.push_back("_ 50");
    }
  }
  run.previous = currentPhoneme;
}

// "_" lasts 100 ms and "_ 250" lasts 250; text that is no number after the blank gives 0. Other
// names starting with "_" are looked up in the duration table.
int pauseDuration(std::string_view line) {
  if (line == "_") return 100;
  if (line.size() >= 2 && line[1] == ' ') {
    const std::string_view digits = trimBlanks(line.substr(2));
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
  }
  return durationOf(line);
}

std::string phonemeLine(Run& run, std::string line, bool atWordEnd) {
  // The longer scale lasts until an unstress mark or an empty line. An unstress mark right after
  // ">" is removed with it and does not cancel the stress.
  if (line.starts_with('>')) {
    run.scale = kStressScale;
    line.erase(0, line.size() > 1 && line[1] == kUnstress ? 2 : 1);
    run.stressState = 2;
  } else if (line.starts_with(kUnstress)) {
    line.erase(0, 1);
    run.scale = 100;
  }
  long long base;
  if (line.starts_with('_')) {
    base = pauseDuration(line);
    // The number has been read into base by now; left in the name, it would be printed before the
    // computed duration.
    line = "_";
  } else {
    base = durationOf(line);
    // Long words are spoken faster only up to the stress: in a word of length 14 a 100 ms phoneme
    // drops to 80, in one of length 10 to 90. The stressed phoneme and those after it keep their
    // full base.
    if (run.stressState <= 1) {
      if (run.wordLength > 13) {
        base = base * 80 / 100;
      } else if (run.wordLength > 9) {
        base = base * 90 / 100;
      }
    }
  }
  currentPhoneme = line;
  // A base of 90 at scale 145 and factor 1.1 gives 14355, cut to 143 ms.
  const auto duration = static_cast<long long>(static_cast<double>(base) * run.scale * run.durationFactor) / 100;
  std::string out = line + " " + std::to_string(duration);
  const std::string point = pitchPoint(run, atWordEnd);
  if (!point.empty()) out += " " + point;
  return out;
}

}  // namespace

bool loadDiphoneList(std::string_view fileName) {
  // Clearing first means a failed load leaves an empty list, not the previous voice's.
  releaseDiphoneList();
  const auto lines = readDataLines(fileName);
  if (!lines) return false;
  for (const auto& raw : *lines) {
    const std::string_view line = trimBlanks(raw);
    if (line.empty() || line.front() == '!' || line.front() == '*' || line.front() == ';') continue;
    std::size_t i = 0;
    while (i < line.size() && isSymbol(line[i])) ++i;
    const std::string_view first = line.substr(0, i);
    while (i < line.size() && !isSymbol(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && isSymbol(line[i])) ++i;
    const std::string_view second = line.substr(start, i - start);
    if (first.empty() || second.empty()) continue;
    diphones.push_back(diphoneKey(first, second));
  }
  // hasDiphone uses a binary search, which needs this order.
  std::sort(diphones.begin(), diphones.end());
  // Without a single diphone every phoneme pair would get a filler.
  return !diphones.empty();
}

void releaseDiphoneList() { diphones.clear(); }

void setDiphoneGapObserver(DiphoneGapObserver observer, void* context) {
  gapObserver = observer;
  gapContext = context;
}

bool hasDiphone(std::string_view first, std::string_view second) {
  return std::binary_search(diphones.begin(), diphones.end(), diphoneKey(first, second));
}

// Letter case counts here, unlike in hasDiphone.
int durationOf(std::string_view phoneme) {
  for (const auto& entry : durationEntries()) {
    if (entry.phoneme == phoneme) return entry.milliseconds;
  }
  return kNoEntryDuration;
}

std::vector<std::string> buildPhoLines(const std::vector<std::string>& phonemes, double durationFactor,
                                       double pitchFactor) {
  Run run{durationFactor, pitchFactor};
  std::vector<std::string> out;
  out.reserve(phonemes.size() + phonemes.size() / 4);
  for (std::size_t i = 0; i < phonemes.size(); ++i) {
    const std::string& line = phonemes[i];
    std::string result;
    if (line.empty()) {
      run.scale = 100;
      currentPhoneme.clear();
    } else if (line[0] == ';' && line.size() >= 5 && line[4] == '|') {
      // ";567|casa" sets the pattern "567" and is passed on as ";casa". The word length is 5
      // because the semicolon counts, so nine letters already exceed the limit of 9.
      run.pattern = line.substr(1, 3);
      result = ";" + line.substr(5);
      run.wordLength = result.size();
      run.stressState = 0;
    } else {
      const bool atWordEnd = i + 1 == phonemes.size() || phonemes[i + 1].empty();
      result = phonemeLine(run, line, atWordEnd);
    }
    // This must run after phonemeLine has set the current phoneme and before the line is added, so
    // that the filler lands between the two phonemes.
    fillDiphoneGap(run, out);
    out.push_back(std::move(result));
  }
  return out;
}

}  // namespace korali::tts
