/*
 * Converts text between code page 1252, UTF-8 and UTF-16, and folds, trims and compares code page
 * 1252 strings. Both directions go through a code point: toCodePoint and toByte share the
 * kHighControls table, so a change to it moves both alike. The three UTF-8 readers are one loop,
 * convert, over decodeOne, and differ only in what they put for bad input or whether they fail on
 * it. The trimming functions return views into the caller's text, which must outlive them.
 */
#include "platform/system/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace korali::platform {
namespace {

// Code points of the bytes 0x80..0x9F; the five unassigned codes keep their C1 value.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t toCodePoint(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

// The byte of a code point, or -1 when code page 1252 lacks it.
int toByte(char32_t codePoint) {
  // Code points 0x80 to 0x9F are left to the table: U+0081 is found there and keeps its value,
  // while U+0080 is not, as byte 0x80 is the euro sign.
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == codePoint) return static_cast<int>(0x80 + i);
  }
  return -1;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Three bytes are the most needed, since toCodePoint gives nothing above U+2122: the euro
    // sign, U+20AC, becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

struct Decoded {
  char32_t codePoint;  // valid only when ok
  std::size_t length;  // bytes consumed; for an invalid sequence its longest valid-looking start
  bool ok;
};

// One UTF-8 sequence at the start of text (not empty); rejects overlong forms, surrogates
// and code points above U+10FFFF.
Decoded decodeOne(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t need;
  char32_t cp;
  char32_t minimum;
  // C0 and C1 could only start overlong forms, so they fall to the last branch with the stray
  // continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return {0, 1, false};
  }
  std::size_t i = 1;
  for (; i <= need && i < text.size(); ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) break;
    cp = (cp << 6) | (next & 0x3F);
  }
  // Only the bytes that fitted are consumed: E2 82 followed by "A" gives length 2, so the "A" is
  // decoded next.
  if (i <= need) return {0, i, false};
  const bool ok = cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
  // A complete but forbidden sequence gives up its lead byte only; its other bytes then fail one
  // by one, so ED A0 80 becomes three marks in utf8ToCp1252.
  return {cp, ok ? i : 1, ok};
}

// What stands for an invalid sequence and for a character the code page lacks; without
// one, such a sequence or character fails the whole text.
std::optional<std::string> convert(std::string_view text, std::optional<char> invalid, std::optional<char> missing) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Decoded d = decodeOne(text);
    const int byte = d.ok ? toByte(d.codePoint) : -1;
    const std::optional<char> stand = d.ok ? missing : invalid;
    if (byte < 0 && !stand) return std::nullopt;
    out += byte < 0 ? *stand : static_cast<char>(byte);
    // The length is at least 1 even for bad input, so the loop ends.
    text.remove_prefix(d.length);
  }
  return out;
}

}  // namespace

std::string utf16ToCp1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    const bool pair = unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                      text[i + 1] <= 0xDFFF;
    if (pair) ++i;
    const int byte = pair || (unit >= 0xD800 && unit <= 0xDFFF) ? -1 : toByte(unit);
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

char16_t cp1252ToUtf16(char byte) { return static_cast<char16_t>(toCodePoint(static_cast<unsigned char>(byte))); }

std::string cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) appendUtf8(out, toCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string> utf8ToCp1252Exact(std::string_view text) { return convert(text, std::nullopt, std::nullopt); }

std::optional<std::string> utf8ToCp1252Marked(std::string_view text, char mark) {
  return convert(text, std::nullopt, mark);
}

std::string utf8ToCp1252(std::string_view text) { return *convert(text, '?', '?'); }

char foldCase(char c) {
  const auto u = static_cast<unsigned char>(c);
  // 0xF7 is the division sign; shifted it would become 0xD7, the multiplication sign. The letter
  // 0xE9 becomes 0xC9.
  if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) return static_cast<char>(u - 0x20);
  if (u == 0x9A || u == 0x9C || u == 0x9E) return static_cast<char>(u - 0x10);  // š œ ž
  if (u == 0xFF) return static_cast<char>(0x9F);                                 // ÿ
  return c;
}

std::string_view trimBlanksAndControls(std::string_view text) {
  // Without the cast, bytes from 0x80 up are negative where char is signed, and accented letters
  // would be trimmed.
  const auto blankOrControl = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && blankOrControl(text.back())) text.remove_suffix(1);
  return text;
}

namespace {

std::string_view trimmed(std::string_view text, std::string_view cut) {
  const auto first = text.find_first_not_of(cut);
  if (first == std::string_view::npos) return {};
  // A character to keep exists by now, so find_last_not_of finds one: " a b " gives 3 - 1 + 1
  // characters, "a b".
  return text.substr(first, text.find_last_not_of(cut) - first + 1);
}

}  // namespace

std::string_view trimBlanks(std::string_view text) { return trimmed(text, " "); }

std::string_view trimBlanksAndTabs(std::string_view text) { return trimmed(text, " \t"); }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The form of std::equal with both ends compares lengths too, so a mere prefix is not equal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return foldCase(x) == foldCase(y); });
}

}  // namespace korali::platform
