/*
 * Changes case and tests for letters one byte at a time in code page 1252. Lower-casing and the
 * letter test look the byte up in two 256-entry tables, built on first use and only read
 * afterwards; upper-casing goes through platform::foldCase instead.
 */
#include "tts/Letters.h"

#include <array>

#include "platform/system/Text.h"

namespace korali::tts {
namespace {

// Narrower than the case table: 0xC5 is lowered to 0xE5, yet neither counts as a letter.
constexpr std::string_view kAccentedLetters =
    "\xC0\xC1\xC2\xC3\xC7\xC9\xCA\xCC\xCD\xD1\xD3\xD4\xD5\xD9\xDA\xDC"
    "\xE0\xE1\xE2\xE3\xE7\xE9\xEA\xEC\xED\xF1\xF3\xF4\xF5\xF9\xFA\xFC";

struct CaseTables {
  std::array<char, 256> lower{};
  std::array<bool, 256> letter{};
};

CaseTables makeTables() {
  CaseTables t;
  // Every byte starts as its own lower case, so digits, signs and small letters pass through
  // unchanged.
  for (int i = 0; i < 256; ++i) {
    t.lower[i] = static_cast<char>(i);
  }
  auto pair = [&t](int upper, int lower) { t.lower[upper] = static_cast<char>(lower); };
  for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
  for (int c = 0xC0; c <= 0xDE; ++c) {
    if (c != 0xD7) pair(c, c + 32);  // 0xD7 and 0xF7 are the multiplication and division signs
  }
  pair(0x8A, 0x9A);  // S caron
  pair(0x8C, 0x9C);  // OE
  pair(0x8E, 0x9E);  // Z caron
  pair(0x9F, 0xFF);  // Y diaeresis
  for (int c = 'A'; c <= 'Z'; ++c) t.letter[c] = t.letter[c + 32] = true;
  for (char c : kAccentedLetters) t.letter[static_cast<unsigned char>(c)] = true;
  return t;
}

const CaseTables& tables() {
  static const CaseTables t = makeTables();
  return t;
}

}  // namespace

char upperChar(char c) { return platform::foldCase(c); }
// Where char is signed, an accented letter is negative; without the cast it would index before the
// table.
char lowerChar(char c) { return tables().lower[static_cast<unsigned char>(c)]; }

std::string upperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperChar(c);
  return out;
}

std::string lowerText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerChar(c);
  return out;
}

bool isLetter(char c) { return tables().letter[static_cast<unsigned char>(c)]; }

}  // namespace korali::tts
