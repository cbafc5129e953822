/*
 * Loads the prosody file into module tables and uses them to give words and punctuation a pitch
 * pattern. Loader reads three sections in a fixed order: durations, key words, then pitch
 * specifications with the base frequency and its table. tokenizeForProsody tags words with the
 * class found among the key words, and assignPatterns matches the classes of neighbouring tokens
 * against the specifications. Both stages depend on the "[" two characters "]" prefix, so the text
 * of a token starts at index 4. Load before tokenizing: with empty tables, words get class XX and
 * patterns fall back to 555.
 */
#include "tts/Prosody.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "console/Console.h"
#include "platform/system/Text.h"
#include "tts/DataFile.h"
#include "tts/Letters.h"

namespace korali::tts {
namespace {

// The key is stored in upper case and the class as exactly two characters, padded with a space,
// because it is pasted into the fixed-width token prefix.
struct TChave {
  std::string key;
  std::string wordClass;
};

// An empty class field matches any neighbour. The pattern is three characters, all digits except
// that the first may be "?".
struct TProsodia {
  std::string previous, current, next;
  std::string pattern;
};

struct Tables {
  std::vector<DurationEntry> durations;
  std::vector<TChave> keys;
  std::vector<TProsodia> pitchPatterns;
  int hertz = 230;
  std::array<int, 10> tabHertz{};
};

Tables tables;

constexpr int kDefaultDuration = 100;
constexpr char kClassPadding = ' ';
// Sane bounds: anything outside them is a broken file, not a voice.
constexpr int kMinDuration = 0, kMaxDuration = 5000;
constexpr int kMinPitch = 40, kMaxPitch = 600;

// Takes long long so that callers can multiply a percentage by the base frequency without
// overflowing int.
bool isSanePitch(long long hz) { return hz >= kMinPitch && hz <= kMaxPitch; }

// A table entry of 0 gives no pitch point; the others are percentages of the base frequency.
bool givesSanePitches(const std::array<int, 10>& table, int hertz) {
  // The division truncates. At a base of 230, 18 gives 4140 / 100 = 41 Hz and passes, while 17
  // gives 39 Hz and fails the whole table.
  return std::all_of(table.begin(), table.end(), [hertz](int percent) {
    return percent == 0 || isSanePitch(static_cast<long long>(percent) * hertz / 100);
  });
}

void showOnConsole(const std::string& text) {
  console::showMessageBox(text.c_str(), "Sabiatts");
}

// Accepts blanks around the number and a leading "+", which from_chars itself would refuse. Empty
// text, trailing characters and values that overflow int give nullopt.
std::optional<int> parseInteger(std::string_view text) {
  text = trimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

bool isPattern(std::string_view p) {
  if (p.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!(p[i] >= '0' && p[i] <= '9') && !(i == 0 && p[i] == '?')) return false;
  }
  return true;
}

// Fills the module tables directly, so a load that stops midway leaves what was stored up to then.
// It keeps a reference to the lines, and the sections are views into them, so the lines must
// outlive the run.
class Loader {
 public:
  Loader(const std::vector<std::string>& lines, MessageShower show) : lines_(lines), show_(show) {}

  bool run() {
    // Short-circuits: once a section fails, the following ones are not read.
    return durations() && keyWords() && pitchPatterns();
  }

 private:
  // The lines of one section, without the skipped ones; nothing when the section is missing.
  std::optional<std::vector<std::string_view>> section(const char* utf8Name) {
    const std::string name = platform::cp1252(utf8Name);
    // The header has to match the name exactly, letter case included, though blanks around it are
    // ignored. When a name occurs twice the first one is used.
    auto it = std::find_if(lines_.begin(), lines_.end(),
                           [&name](const std::string& l) { return trimBlanks(l) == name; });
    if (it == lines_.end()) return std::nullopt;
    std::vector<std::string_view> entries;
    // The section ends at the next line whose very first character is "["; an indented bracket
    // does not end it.
    for (++it; it != lines_.end() && !it->starts_with('['); ++it) {
      // Blank lines and indented comments are skipped too: editors leave them behind.
      const std::string_view trimmed = platform::trimBlanksAndControls(*it);
      if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '*') continue;
      entries.push_back(*it);
    }
    return entries;
  }

  // Returns false so that a caller can report and give up in one statement. Callers that ignore
  // the result report the line and carry on.
  bool fail(const char* utf8Message, std::string_view line = {}) {
    show_(platform::cp1252(utf8Message) + std::string(line));
    return false;
  }

  bool durations() {
    const auto entries = section("[DURAÇÃO]");
    if (!entries) return fail("Duração dos difones errada ou ausente");
    for (auto line : *entries) {
      const auto eq = line.find('=');
      // A line without "=" ends the load, whereas a bad number below costs just that value.
      if (eq == std::string_view::npos) return fail("Configuração da prosódia: fonema errado: ", line);
      auto ms = parseInteger(line.substr(eq + 1));
      if (!ms || *ms < kMinDuration || *ms > kMaxDuration) {
        fail("Configuração da prosódia: fonema errado: ", line);
        ms = kDefaultDuration;
      }
      // Entries beyond the capacity are still checked and reported; they are just not stored.
      if (tables.durations.size() < kMaxDurations) {
        // The name is cut to two characters after trimming, so " abc = 90" is stored as "ab" with
        // 90 ms.
        tables.durations.push_back({std::string(trimBlanks(line.substr(0, eq)).substr(0, 2)), *ms});
      }
    }
    return true;
  }

  bool keyWords() {
    const auto entries = section("[CHAVES]");
    if (!entries) return fail("Prosódia: palavras chaves ausentes");
    for (auto line : *entries) {
      const auto eq = line.find('=');
      if (eq == std::string_view::npos) return fail("Configuração da prosódia: chave errada: ", line);
      if (tables.keys.size() < kMaxKeyWords) {
        // Token lines hold a class of exactly two characters; a shorter class is padded.
        std::string wordClass = upperText(trimBlanks(line.substr(eq + 1)).substr(0, 2));
        wordClass.resize(2, kClassPadding);
        tables.keys.push_back({upperText(trimBlanks(line.substr(0, eq))), std::move(wordClass)});
      }
    }
    // keyClass searches by binary search and needs this order. The stable sort keeps equal keys in
    // file order, so the first entry of a duplicated key is the one found.
    std::stable_sort(tables.keys.begin(), tables.keys.end(),
                     [](const TChave& a, const TChave& b) { return a.key < b.key; });
    return true;
  }

  bool pitchPatterns() {
    const auto entries = section("[PROSÓDIA]");
    if (!entries) return fail("Prosódia: especificações ausentes");
    for (auto raw : *entries) {
      // The classes of the key words were put in upper case too, so the comparison in
      // assignPatterns ignores how the file was typed.
      const std::string line = upperText(raw);
      const std::string_view view(line);
      if (view.starts_with("HERTZ=")) {
        hertzLine(view);
      } else if (view.starts_with("TABHERTZ=")) {
        tabHertzLine(view);
      } else if (!specificationLine(view)) {
        return false;
      }
    }
    return true;
  }

  // A value that is not a sane pitch, alone or with this file's table, is reported and leaves
  // the base frequency as it was.
  void hertzLine(std::string_view line) {
    const auto value = parseInteger(line.substr(6));
    // The table is consulted once this file has supplied one. When the base comes first,
    // tabHertzLine makes the same check from the other side, so the two agree in either order.
    if (value && isSanePitch(*value) && (!tableRead_ || givesSanePitches(tables.tabHertz, *value))) {
      tables.hertz = *value;
    } else {
      fail("Configuração da prosódia: chave errada: ", line);
    }
  }

  // The table changes only when the line holds ten integers that give sane pitches.
  void tabHertzLine(std::string_view line) {
    // Collected in a local array first, so a line that turns out bad halfway leaves the stored
    // table untouched.
    std::array<int, 10> values{};
    std::string_view rest = line.substr(9);
    std::size_t count = 0;
    bool ok = true;
    // Stops at the tenth value, so text after a tenth comma is not looked at. An empty item, as in
    // "90,,100", is not an integer and rejects the line.
    while (ok && count < values.size()) {
      const auto comma = rest.find(',');
      const auto value = parseInteger(rest.substr(0, comma));
      ok = value && *value >= 0;
      if (ok) values[count++] = *value;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    // Checked against the base frequency in force at this point: the one from an earlier HERTZ
    // line, or 230 when none was accepted.
    if (ok && count == values.size() && givesSanePitches(values, tables.hertz)) {
      tables.tabHertz = values;
      tableRead_ = true;
    } else {
      fail("Configuração da prosódia: chave errada: ", line);
    }
  }

  // A pattern that is not three digits (the first may be "?") is reported and not stored.
  bool specificationLine(std::string_view line) {
    const auto eq = line.find('=');
    // A missing "=" returns false and ends the load; a malformed pattern is reported but returns
    // true, so the remaining lines are still read.
    if (eq == std::string_view::npos) return fail("Configuração da prosódia: chave errada: ", line);
    const std::string_view pattern = trimBlanks(line.substr(eq + 1));
    if (!isPattern(pattern)) {
      fail("Configuração da prosódia: chave errada: ", line);
      return true;
    }
    std::array<std::string, 3> fields;
    std::string_view classes = trimBlanks(line.substr(0, eq));
    // Splits at the bars into previous, current and next. "N|V|=?53" gives "N", "V" and an empty
    // third field; with fewer bars the remaining fields also stay empty and so match any class.
    for (auto& field : fields) {
      const auto bar = classes.find('|');
      field = std::string(trimBlanks(classes.substr(0, bar)).substr(0, 3));
      if (bar == std::string_view::npos) break;
      classes.remove_prefix(bar + 1);
    }
    if (tables.pitchPatterns.size() < kMaxPitchPatterns) {
      tables.pitchPatterns.push_back({fields[0], fields[1], fields[2], std::string(pattern)});
    }
    return true;
  }

  const std::vector<std::string>& lines_;
  MessageShower show_;
  // Decides whether hertzLine tests a new base against the table, since loadProsody resets the
  // base but leaves tabHertz alone.
  bool tableRead_ = false;  // a table kept from an earlier file is not held against its base
};

// Takes the class out of the prefix: "[XX]casa" gives "XX". Padding is dropped so that a
// one-letter class stored as "N " equals the field "N", which was trimmed on loading.
std::string_view classOf(std::string_view tokenLine) {
  if (tokenLine.size() < 3) return {};
  std::string_view wordClass = tokenLine.substr(1, 2);
  while (!wordClass.empty() && wordClass.back() == kClassPadding) wordClass.remove_suffix(1);
  return wordClass;
}

bool classMatches(const std::string& field, std::string_view tokenClass) {
  return field.empty() || field == tokenClass;
}

// Words that are not in the table get class XX, which a specification can name like any other
// class.
std::string keyClass(std::string_view word) {
  const std::string key = upperText(word);
  const auto it = std::lower_bound(tables.keys.begin(), tables.keys.end(), key,
                                   [](const TChave& k, const std::string& w) { return k.key < w; });
  return it != tables.keys.end() && it->key == key ? it->wordClass : std::string("XX");
}

}  // namespace

bool loadProsody(std::string_view fileName, MessageShower show) {
  if (show == nullptr) show = showOnConsole;
  // Emptied before the file is opened, so a failed load leaves no durations, keys or patterns from
  // the previous one.
  tables.durations.clear();
  tables.keys.clear();
  tables.pitchPatterns.clear();
  tables.hertz = 230;
  const auto lines = readDataLines(fileName);
  if (!lines) {
    show(platform::cp1252("Configuração da prosódia não foi achada"));
    return false;
  }
  return Loader(*lines, show).run();
}

// Splits at spaces and at non-letters, and frames sentences with "[--]". Without key words, "Oi,
// tudo." gives "[--]", "[XX]Oi", "[,,],", "[XX]tudo", "[..]." and "[--]".
std::vector<std::string> tokenizeForProsody(std::string_view text) {
  std::vector<std::string> tokens{"[--]"};
  std::size_t pos = 0;
  while (true) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos == text.size()) break;
    std::string line;
    if (text[pos] == '.' && pos + 1 < text.size() && text[pos + 1] == '.') {
      while (pos < text.size() && text[pos] == '.') ++pos;
      // Two or more dots in a row collapse into one token whose class ".-" differs from the ".."
      // of a single full stop, so the file can give them another pattern.
      line = "[.-].";
    } else if (!isLetter(text[pos])) {
      line = std::string("[") + text[pos] + text[pos] + "]" + text[pos];
      ++pos;
    } else {
      const std::size_t start = pos;
      while (pos < text.size() && isLetter(text[pos])) ++pos;
      const std::string_view word = text.substr(start, pos - start);
      line = "[" + keyClass(word) + "]" + std::string(word);
    }
    // Index 4 exists because the branches above all write a four-character prefix and at least one
    // character of text. A key class of another length would shift it.
    const char first = line[4];
    tokens.push_back(std::move(line));
    if (first == '!' || first == '.' || first == '?') tokens.push_back("[--]");
  }
  return tokens;
}

// Returns one pattern for each token, in the same order. Beyond either end of the list the
// neighbour's class is empty, which matches just the empty fields.
std::vector<std::string> assignPatterns(const std::vector<std::string>& tokens) {
  std::vector<std::string> patterns;
  patterns.reserve(tokens.size());
  char carried = '5';
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view previous = i > 0 ? classOf(tokens[i - 1]) : std::string_view();
    const std::string_view current = classOf(tokens[i]);
    const std::string_view next = i + 1 < tokens.size() ? classOf(tokens[i + 1]) : std::string_view();
    std::string pattern = "555";
    // The first match in file order wins, so a specification with empty fields hides narrower ones
    // placed after it.
    for (const auto& s : tables.pitchPatterns) {
      if (classMatches(s.previous, previous) && classMatches(s.current, current) && classMatches(s.next, next)) {
        pattern = s.pattern;
        break;
      }
    }
    // "?" continues from the last digit of the token before. After "573", "?46" becomes "346" and
    // 6 is carried on. isPattern allows "?" in first place alone, so the carried character is a
    // digit.
    if (pattern[0] == '?') pattern[0] = carried;
    carried = pattern[2];
    const std::string_view text = tokens[i].size() > 4 ? std::string_view(tokens[i]).substr(4) : std::string_view();
    patterns.push_back(pattern + "|" + std::string(text));
  }
  return patterns;
}

// A reference to the live table: the next loadProsody clears it, so entries must not be held
// across a load.
const std::vector<DurationEntry>& durationEntries() { return tables.durations; }
int baseFrequency() { return tables.hertz; }
const std::array<int, 10>& frequencyTable() { return tables.tabHertz; }

}  // namespace korali::tts
