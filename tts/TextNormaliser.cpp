/*
 * Rewrites text as words a reader would say, leaving letters, spaces and basic punctuation for the
 * later stages. normaliseText walks the input once and hands a shared position to the number and
 * word readers, which move it past what they consumed. Numbers become cardinals, ordinals or
 * single digits, words of consonants alone are spelled out, and other symbols are replaced by
 * their names. Abbreviations come from a module table, so loadAbbreviations has to run first for
 * them to be expanded. Text and word tables are in CP1252, one byte per character.
 */
#include "tts/TextNormaliser.h"

#include <array>
#include <vector>

#include "platform/system/Text.h"
#include "tts/DataFile.h"
#include "tts/Letters.h"

namespace korali::tts {
namespace {

using Words = std::vector<std::string>;

Words cp1252Words(std::initializer_list<std::string_view> utf8) {
  Words out;
  for (auto w : utf8) out.push_back(platform::cp1252(w));
  return out;
}

// Lists are indexed by the digit itself, so the places for 0, and for 1 in tens, are empty fillers
// that must stay. The scale lists run from trillions at 0 to units at 4, and their words carry a
// trailing space that cardinalWords relies on.
struct NumberWords {
  Words units = cp1252Words({"zero", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove"});
  Words teens = cp1252Words({"dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete",
                             "dezoito", "dezenove"});
  Words tens = cp1252Words({"", "", "vinte", "trinta", "quarenta", "cinqüenta", "sessenta", "setenta", "oitenta",
                            "noventa"});
  Words hundreds = cp1252Words({"", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos",
                                "setecentos", "oitocentos", "novecentos"});
  Words scaleOne = cp1252Words({"trilhão ", "bilhão ", "milhão ", "mil ", ""});
  Words scaleMany = cp1252Words({"trilhões ", "bilhões ", "milhões ", "mil ", ""});
  Words ordinalUnits = cp1252Words({"", "primeiro", "segundo", "terceiro", "quarto", "quinto", "sexto", "sétimo",
                                    "oitavo", "nono"});
  Words ordinalTens = cp1252Words({"", "décimo", "vigésimo", "trigésimo", "quadragésimo", "quinquagésimo",
                                   "sexagésimo", "septuagésimo", "octagésimo", "nonagésimo"});
  Words ordinalHundreds = cp1252Words({"", "centésimo", "ducentésimo", "tricentésimo", "quadrigentésimo",
                                       "quingentésimo", "seiscentésimo", "septigentésimo", "octigentésimo",
                                       "nongentésimo"});
  std::string thousandth = platform::cp1252("milésimo");
  std::string comma = platform::cp1252("vírgula ");
};

const NumberWords& numberWords() {
  static const NumberWords w;
  return w;
}

std::array<std::string, 256> makeSymbolNames() {
  const Words ascii = cp1252Words({
      "espaço", "exclamação", "aspas", "sustenido", "cifrão", "porcento", "é comercial", "apóstrofo",
      "abre parênteses", "fecha parênteses", "asterisco", "mais", "vírgula", "traço", "ponto", "barra",
      "zéro", "um", "dois", "três", "quatro", "cinco", "seis", "séte", "oito", "nóve",
      "dois pontos", "ponto e vírgula", "menor que", "igual", "maior que", "interrogação", "arrôba"});
  const Words letters = cp1252Words({"a", "bê", " sê", " dê", "é", "éfe", "jê", "agá", "i", "jóta", "cá", "éle",
                                     "ême", "êne", "ó", "pê", "quê", "érre", "ésse", "tê", "u", "vê", "dábliu",
                                     "xis", "ípsilon", "zê"});
  const Words brackets = cp1252Words({"abre colchete", "raiz", "fecha colchete", "circunflexo", "sublinhado", "crase"});
  const Words braces = cp1252Words({"abre chave", "barra vertical", "fecha chave", "til"});
  const Words latin = cp1252Words({
      "exclamação reversa", "centavos de dólar", "libras", "símbolo de moeda", "iene", "barra interrompida",
      "parágrafo", "trema", "copyright", "ordinal feminino", "Aspas esquerdas", "negação", "hífen",
      "Marca registrada", "mácron", "grau", "mais ou menos", "elevado ao quadrado", "elevado ao cubo",
      "acento agudo", "mi", "pi", "ponto no meio", "cedilha", "expoente um", "ordinal masculino",
      "aspas direitas", "um quarto", "um meio", "três quartos", "interrogação reversa"});
  const Words capitals = cp1252Words({
      "A grave", "A agudo", "A circunflexo", "A com til", "A com trema", "A bola", "A É", "Cê cedilha",
      "É grave", "É agudo", "É circunflexo", "É com trema", "I grave", "I agudo", "I circunflexo",
      "I com trema", "Dê cortado", "N com til", "Ó grave", "Ó agudo", "Ó circunflexo", "Ó com til",
      "Ó tremado", "vezes", "Ó cortado", "U grave", "U agudo", "U circunflexo", "U com trema"});
  std::array<std::string, 256> names;
  // Words go to consecutive character codes from first, so adding or removing one in a list shifts
  // the names of all the characters after it.
  auto place = [&names](int first, const Words& words) {
    for (std::size_t i = 0; i < words.size(); ++i) names[first + i] = words[i];
  };
  place(32, ascii);
  place(65, letters);
  place(91, brackets);
  place(97, letters);
  place(123, braces);
  place(161, latin);
  place(192, capitals);
  // Lower-case accented letters sit 32 codes above their capitals and share their names. Codes
  // that no list covers keep an empty name.
  for (int c = 224; c <= 255; ++c) names[c] = names[c - 32];
  return names;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isConsonant(char c) {
  static constexpr std::string_view kConsonants = "BCDFGHJKLMNPQRSTVWXYZ\xC7\xD1";
  return kConsonants.find(upperChar(c)) != std::string_view::npos;
}

// Gives NUL past the end, which is neither a digit nor punctuation, so the look-ahead tests need
// no bounds checks of their own.
char at(std::string_view text, std::size_t pos) { return pos < text.size() ? text[pos] : '\0'; }

bool startsAt(std::string_view text, std::size_t pos, std::string_view what) {
  // The position is tested first because substr throws when it lies beyond the end.
  return pos <= text.size() && text.substr(pos, what.size()) == what;
}

// Three digits h t u of one group.
std::string groupWords(int group) {
  const auto& w = numberWords();
  if (group == 0) return {};
  // Exactly 100 is "cem"; in 101 to 199 the hundred is "cento", as in "cento e quinze" for 115.
  if (group == 100) return "cem";
  const int h = group / 100, t = group / 10 % 10, u = group % 10;
  std::string out;
  if (h != 0) {
    out += w.hundreds[h];
    if (t == 0 && u == 0) return out;
    out += " e ";
  }
  // 10 to 19 are single words, so the units digit picks the word and nothing is added after it.
  if (t == 1) return out + w.teens[u];
  if (t >= 2) {
    out += w.tens[t];
    if (u == 0) return out;
    out += " e ";
  }
  if (u != 0) out += w.units[u];
  return out;
}

std::string digitByDigit(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (char d : digits) {
    if (!out.empty()) out += ' ';
    out += numberWords().units[d - '0'];
  }
  return out;
}

struct Abbreviation {
  std::string key;
  std::string expansion;
};

// Kept in file order and searched from the front, so the first of two equal keys wins.
std::vector<Abbreviation> abbreviations;

constexpr std::size_t kMaxExpansion = 999;

}  // namespace

std::string symbolName(char c) {
  static const std::array<std::string, 256> names = makeSymbolNames();
  // char may be signed; without the cast an accented letter would give a negative index.
  return names[static_cast<unsigned char>(c)];
}

std::string cardinalWords(std::uint64_t value) {
  constexpr std::uint64_t kLimit = 1'000'000'000'000'000ULL;
  if (value == 0) return "zero";
  if (value >= kLimit) return digitByDigit(value);  // more than the 15 digits a number is read with
  const auto& w = numberWords();
  std::array<int, 5> groups{};
  // Fills from the right: 1234567 becomes {0, 0, 1, 234, 567}. The limit above guarantees that
  // five groups are enough.
  for (int g = 4; g >= 0; --g, value /= 1000) groups[g] = static_cast<int>(value % 1000);
  // Finds the last group that is not zero. The loop ends because zero was returned earlier, so at
  // least one group is set.
  int last = 4;
  while (groups[last] == 0) --last;
  std::string out;
  bool earlier = false;
  for (int g = 0; g < 5; ++g) {
    if (groups[g] == 0) continue;
    std::string words = groupWords(groups[g]);
    if (g < 4) words += " " + (groups[g] == 1 ? w.scaleOne[g] : w.scaleMany[g]);
    // "e" joins just the last spoken group to those before it: 1234567 ends in "mil e quinhentos e
    // sessenta e sete", with no "e" after "milhão".
    if (g == last && earlier) out += "e ";
    out += words;
    earlier = true;
  }
  // One thousand is said "mil", not "um mil", so 1001 gives "mil e um". The second test protects
  // "um milhão", which begins with the same letters.
  if (out.starts_with("um mil") && !out.starts_with("um milh")) out.erase(0, 3);
  return out;
}

std::string ordinalWords(Gender gender, std::uint64_t value) {
  // There is one word for the thousands place, so ordinals stop at 1999 and larger values are read
  // as cardinals.
  if (value >= 2000) return cardinalWords(value);
  if (value == 0) return "zero";
  const auto& w = numberWords();
  const Words* tables[] = {&w.ordinalUnits, &w.ordinalTens, &w.ordinalHundreds};
  std::string text;
  // Goes from units to thousands and puts each word in front: feminine 21 first gives "primeira",
  // then "vigésima primeira". Swapping the last letter works because the ordinal words all end in
  // "o".
  for (int place = 0; place < 4; ++place, value /= 10) {
    const int digit = static_cast<int>(value % 10);
    if (digit == 0) continue;
    std::string word = place < 3 ? (*tables[place])[digit] : w.thousandth;
    if (gender == Gender::feminine) word.back() = 'a';
    text = word + " " + text;
  }
  return std::string(trimBlanks(text));
}

namespace {

// The end of the run of digits and hyphens from pos, and whether it holds a hyphen.
struct Run {
  std::size_t end;
  bool hyphen;
};

Run scanRun(std::string_view text, std::size_t pos) {
  Run run{pos, false};
  while (run.end < text.size() && (isDigit(text[run.end]) || text[run.end] == '-')) {
    run.hyphen = run.hyphen || text[run.end] == '-';
    ++run.end;
  }
  return run;
}

// readNumber for a position inside a run already scanned: a long run without a hyphen is
// read 15 digits at a time, and is scanned only once.
std::string readNumberInRun(std::string_view text, std::size_t& pos, Run run) {
  const std::size_t end = run.end;
  // A run with a hyphen is read one character at a time: "12-34" gives "um dois traço três
  // quatro".
  if (run.hyphen) {
    std::string out;
    for (; pos < end; ++pos) out += text[pos] == '-' ? symbolName('-').insert(0, " ")
                                                     : " " + numberWords().units[text[pos] - '0'];
    return out;
  }
  std::string zeros;
  // Leading zeros are spoken, but the last digit is left for the value, so "007" gives "zero zero
  // sete" and "0" a single "zero". pos must be at a digit on entry.
  while (text[pos] == '0' && pos + 1 < text.size() && isDigit(text[pos + 1])) {
    zeros += "zero ";
    ++pos;
  }
  std::uint64_t value = 0;
  int digits = 0;
  // Fifteen digits stay below the limit in cardinalWords and fit in 64 bits. Digits beyond them
  // are left at pos for the next call.
  while (digits < 15) {
    if (isDigit(at(text, pos))) {
      value = value * 10 + static_cast<std::uint64_t>(text[pos++] - '0');
      ++digits;
    } else if (at(text, pos) == '.' && isDigit(at(text, pos + 1)) && isDigit(at(text, pos + 2)) &&
               isDigit(at(text, pos + 3)) && !isDigit(at(text, pos + 4))) {
      ++pos;  // a thousands separator
    } else {
      break;
    }
  }
  struct Suffix {
    std::string_view text;
    Gender gender;
    bool plural;
  };
  // Ordinal endings written straight after the digits. The ending is consumed with its dot, so
  // "2a." gives "segunda" and no full stop follows; leading zeros are not spoken in this case.
  static const Suffix suffixes[] = {
      {"\xBA", Gender::masculine, false}, {"\xAA", Gender::feminine, false}, {"o.", Gender::masculine, false},
      {"a.", Gender::feminine, false},    {"os.", Gender::masculine, true},  {"as.", Gender::feminine, true}};
  for (const auto& s : suffixes) {
    if (startsAt(text, pos, s.text)) {
      pos += s.text.size();
      return ordinalWords(s.gender, value) + (s.plural ? "s" : "");
    }
  }
  return zeros + cardinalWords(value);
}

}  // namespace

std::string readNumber(std::string_view text, std::size_t& pos) {
  // Scans the run on every call, unlike normaliseText, which keeps the run between calls.
  return readNumberInRun(text, pos, scanRun(text, pos));
}

std::string readWord(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  bool consonantsOnly = true;
  while (pos < text.size() && isLetter(text[pos])) {
    consonantsOnly = consonantsOnly && isConsonant(text[pos]);
    ++pos;
    // A hyphen after a letter is taken into the word, so "guarda-chuva" comes back whole and its
    // hyphen is not read as a symbol.
    if (at(text, pos) == '-') ++pos;
  }
  const std::string_view word = text.substr(start, pos - start);
  // Consonants alone are spelled, "PT" as "pê tê", unless a dot follows and the table knows the
  // word. It is then returned as written, because normaliseText looks it up again by that
  // spelling.
  if (!consonantsOnly || (at(text, pos) == '.' && !findAbbreviation(word).empty())) return std::string(word);
  std::string names;
  for (char c : word) names += " " + symbolName(c);
  return names;
}

std::string normaliseText(std::string_view input) {
  std::string single;
  // A lone character is replaced by its name, so "?" is read "interrogação" instead of being kept
  // as punctuation. single is declared outside the block because input becomes a view of it.
  if (input.size() == 1) {
    single = symbolName(input[0]);
    input = single;
  }
  static constexpr std::string_view kKeptPunctuation = " !(),.:;?";
  const auto& w = numberWords();
  std::string out;
  out.reserve(input.size() * 2);
  std::size_t pos = 0;
  Run run{0, false};
  while (pos < input.size()) {
    const char c = input[pos];
    // A hyphen with spaces on both sides becomes a comma. This comes before the minus test, which
    // needs a digit right after the hyphen.
    if (c == '-' && pos > 0 && input[pos - 1] == ' ' && at(input, pos + 1) == ' ') {
      out += ',';
      ++pos;
    } else if (c == '-' && isDigit(at(input, pos + 1))) {
      out += "menos ";
      ++pos;
    } else if (isDigit(c)) {
      // Inside a long run the earlier scan is reused, so the rest is not scanned again for every
      // 15 digits. A thousands separator carries pos beyond run.end, and then a new scan is made.
      if (pos >= run.end) run = scanRun(input, pos);
      out += " " + readNumberInRun(input, pos, run) + " ";
      // Reads the part after a comma or dot as a number of its own: "3,14" gives "três vírgula
      // quatorze" and "3,05" gives "três vírgula zero cinco". The loop also takes chains such as
      // "1.2.3".
      while ((at(input, pos) == ',' || at(input, pos) == '.') && isDigit(at(input, pos + 1))) {
        out += input[pos] == ',' ? w.comma : std::string("ponto ");
        ++pos;
        run = scanRun(input, pos);
        out += readNumberInRun(input, pos, run) + " ";
      }
    } else if (isLetter(c)) {
      const std::string word = readWord(input, pos);
      const std::string expansion = startsAt(input, pos, ". ") ? findAbbreviation(word) : std::string();
      if (!expansion.empty()) {
        out += expansion;
        // Skips the dot of the abbreviation, so the prosody stage does not take it for the end of
        // a sentence. The space after it is copied by the next round.
        ++pos;
      } else {
        out += word;
      }
    } else if (startsAt(input, pos, "...")) {
      // Has to be tested before the single dot, whose branch would read the first of the three as
      // "ponto".
      out += "... ";
      pos += 3;
    } else if (c == '.' && pos + 1 < input.size() && input[pos + 1] != ' ') {
      // A dot with something other than a space after it is spoken; one before a space or at the
      // end of the text falls through and stays as punctuation.
      out += " ponto ";
      ++pos;
    } else if (kKeptPunctuation.find(c) != std::string_view::npos) {
      out += c;
      ++pos;
    } else if (c == '\t' || c == '\n' || c == '\r') {
      ++pos;
    } else {
      out += " " + symbolName(c) + " ";
      ++pos;
    }
  }
  return out;
}

bool loadAbbreviations(std::string_view fileName) {
  // Cleared before reading, so when the file cannot be read the table is left empty and false is
  // returned.
  abbreviations.clear();
  const auto lines = readDataLines(fileName);
  if (!lines) return false;
  for (const auto& raw : *lines) {
    if (abbreviations.size() == kMaxAbbreviations) break;
    const std::string_view line = trimBlanks(raw);
    if (line.empty() || line.front() == ';') continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
      // The placeholder still uses up one of the kMaxAbbreviations places.
      abbreviations.push_back({});  // an empty key never matches
      continue;
    }
    // The expansion is cut to 999 characters before it is trimmed, so leading blanks count towards
    // the limit.
    abbreviations.push_back({upperText(trimBlanks(line.substr(0, eq))),
                             std::string(trimBlanks(line.substr(eq + 1, kMaxExpansion)))});
  }
  return true;
}

// Ignores letter case, since keys are stored in upper case. An empty result means not found, and
// an entry with nothing after "=" looks the same to callers.
std::string findAbbreviation(std::string_view word) {
  if (word.empty()) return {};
  const std::string key = upperText(word);
  for (const auto& a : abbreviations) {
    if (a.key == key) return a.expansion;
  }
  return {};
}

void releaseAbbreviations() { abbreviations.clear(); }

}  // namespace korali::tts
