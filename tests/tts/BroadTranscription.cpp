#include "tests/tts/BroadTranscription.h"

#include <map>

namespace korali::tts::testing {
namespace {

struct Seg {
  char symbol;
  bool stressed;
};

constexpr std::string_view kOral = "aeiou";
constexpr std::string_view kNasal = "AEIOU";

bool isVowel(char c) { return kOral.find(c) != std::string_view::npos || kNasal.find(c) != std::string_view::npos; }
bool isGlide(char c) { return c == 'i' || c == 'u'; }
char nasal(char c) {
  const auto i = kOral.find(c);
  return i == std::string_view::npos ? c : kNasal[i];
}
char oral(char c) {
  const auto i = kNasal.find(c);
  return i == std::string_view::npos ? c : kOral[i];
}

// Makes the vowel before position i nasal, dropping a glide between a vowel and i; returns
// the position after that vowel.
std::size_t nasaliseBefore(std::vector<Seg>& s, std::size_t i) {
  if (i >= 2 && isGlide(s[i - 1].symbol) && isVowel(s[i - 2].symbol)) {
    s.erase(s.begin() + static_cast<long>(i) - 1);
    --i;
  }
  s[i - 1].symbol = nasal(s[i - 1].symbol);
  return i;
}

bool vowelAt(const std::vector<Seg>& s, std::size_t i) { return i < s.size() && isVowel(s[i].symbol); }

BroadWord finish(std::vector<Seg> s) {
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i].symbol;
    const bool coda = c == 'N' || ((c == 'm' || c == 'n') && !vowelAt(s, i + 1));
    if (coda && i > 0 && isVowel(s[i - 1].symbol)) {
      s.erase(s.begin() + static_cast<long>(i));
      i = nasaliseBefore(s, i);
    } else if (c == 'N') {
      s.erase(s.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  for (std::size_t i = 0; i < s.size(); ++i) {
    char& c = s[i].symbol;
    if (c == 'E' && i + 1 < s.size() && s[i + 1].symbol == 'i') s.erase(s.begin() + static_cast<long>(i) + 1);
    if (kNasal.find(c) != std::string_view::npos && i + 1 < s.size() &&
        (s[i + 1].symbol == 'm' || s[i + 1].symbol == 'n' || s[i + 1].symbol == 'J') && vowelAt(s, i + 2)) {
      c = oral(c);
    }
    if (c == 'l' && !vowelAt(s, i + 1)) c = 'u';
    if ((c == 's' || c == 'z') && !vowelAt(s, i + 1)) c = 's';
  }
  BroadWord word;
  for (std::size_t i = 0; i < s.size(); ++i) {
    word.segments += s[i].symbol;
    if (s[i].stressed && word.stressKey.empty()) {
      int after = 0;
      for (std::size_t j = i + 1; j < s.size(); ++j) after += isVowel(s[j].symbol) ? 1 : 0;
      word.stressKey = std::string(1, oral(s[i].symbol)) + std::to_string(after);
    }
  }
  return word;
}

}  // namespace

BroadWord broadFromOurs(const std::vector<std::string>& phonemes) {
  static const std::map<std::string, std::string, std::less<>> kNames = {
      {"a", "a"},  {"@", "a"},  {"e", "e"},  {"eh", "e"}, {"i", "i"},  {"y", "i"},  {"o", "o"},  {"oh", "o"},
      {"u", "u"},  {"w", "u"},  {"an", "A"}, {"en", "E"}, {"in", "I"}, {"on", "O"}, {"un", "U"}, {"sh", "S"},
      {"zh", "Z"}, {"nh", "J"}, {"lh", "li"}, {"r", "r"},  {"r2", "r"}, {"rr", "x"}, {"s2", "s"}, {"tx", "C"},
      {"dj", "D"}};
  std::vector<Seg> segs;
  for (std::string_view name : phonemes) {
    bool stressed = false;
    if (name.starts_with('>')) {
      stressed = true;
      name.remove_prefix(1);
    }
    if (name.starts_with('\xA8')) name.remove_prefix(1);
    const auto it = kNames.find(name);
    const std::string symbol = it != kNames.end() ? it->second : std::string(name);
    for (char c : symbol) segs.push_back({c, stressed && isVowel(c)});
  }
  return finish(std::move(segs));
}

BroadWord broadFromEspeak(std::string_view line) {
  std::vector<Seg> segs;
  std::size_t start = 0;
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
      if (c == '\'' || c == ',' || c == ';' || c == '#' || c == '-' || c == '@' || c == ' ') continue;
      cleaned += c;
    }
    const std::size_t first = segs.size();
    for (std::size_t i = 0; i < cleaned.size(); ++i) {
      const char c = cleaned[i];
      const char next = i + 1 < cleaned.size() ? cleaned[i + 1] : '\0';
      char symbol = '\0';
      if (next == '^' && (c == 'n' || c == 'l')) {
        ++i;
        if (c == 'l') {
          segs.push_back({'l', false});
          symbol = 'i';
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
        for (std::size_t j = first; j < segs.size(); ++j) {
          if (isVowel(segs[j].symbol)) {
            segs[j].symbol = nasal(segs[j].symbol);
            break;
          }
        }
        continue;
      } else {
        static const std::map<char, char> kUnits = {
            {'a', 'a'}, {'&', 'a'}, {'e', 'e'}, {'E', 'e'}, {'i', 'i'}, {'I', 'i'}, {'y', 'i'}, {'j', 'i'},
            {'o', 'o'}, {'O', 'o'}, {'u', 'u'}, {'U', 'u'}, {'w', 'u'}, {'*', 'r'}, {'R', 'r'}, {'r', 'r'},
            {'x', 'x'}, {'h', 'x'}};
        const auto it = kUnits.find(c);
        symbol = it != kUnits.end() ? it->second : c;
      }
      segs.push_back({symbol, false});
    }
    if (stressed) {
      for (std::size_t j = first; j < segs.size(); ++j) {
        if (isVowel(segs[j].symbol)) {
          segs[j].stressed = true;
          break;
        }
      }
    }
  }
  return finish(std::move(segs));
}

}  // namespace korali::tts::testing
