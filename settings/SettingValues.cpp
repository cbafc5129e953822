/*
 * Turns the text of a setting into an integer or a yes/no answer; a number that cannot be read
 * whole is marked not valid beside the part that was read.
 */
#include "settings/SettingValues.h"

#include <limits>

namespace korali {
namespace {

int digitValue(char c, int base) {
  // 99 is above both bases, so any other character ends as -1, and so does "a" (10) in base 10.
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

}  // namespace

IntSetting parseIntSetting(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16, i += 1;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16, i += 2;
  }
  // Accumulated as a negative number, whose range holds the most negative value too.
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  std::int64_t magnitude = 0;
  const std::size_t firstDigit = i;
  for (; i < text.size(); ++i) {
    const int digit = digitValue(text[i], base);
    // The division rounds toward zero: in base 10, with 922337203685477580 read, a digit 8 still
    // fits and gives the lowest value, while a 9 stops the loop.
    if (digit < 0 || magnitude < (lowest + digit) / base) break;  // not a digit, or it would overflow
    magnitude = magnitude * base - digit;
  }
  IntSetting result;
  if (!negative && magnitude == lowest) {
    result.value = -(magnitude / base);  // the last digit does not fit a positive number
    return result;
  }
  result.value = negative ? magnitude : -magnitude;
  // Without a digit, as in "-" or "$", the value is 0 and not valid; "12 " gives 12, also not
  // valid.
  result.valid = i == text.size() && i > firstDigit;
  return result;
}

bool yesIfStartsWithS(std::string_view value) {
  return !value.empty() && (value.front() == 'S' || value.front() == 's');
}

bool yesUnlessEmptyOrN(std::string_view value) {
  return !value.empty() && value.front() != 'N' && value.front() != 'n';
}

}  // namespace korali
