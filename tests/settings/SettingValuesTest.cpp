/*
 * Tables of setting texts and expected results fix how text is read as an integer or as yes or no,
 * malformed text included.
 */
#include "settings/SettingValues.h"

#include <gtest/gtest.h>

namespace korali {
namespace {

TEST(SettingValues, IntegerRule) {
  struct Case {
    const char* text;
    std::int64_t value;
    bool valid;
  };
  // An invalid text still yields the digits read before the fault: "$1G" gives 1. Digits stop
  // before the one that would overflow, so twenty nines leave eighteen. The lowest int64 is valid
  // although its magnitude exceeds the highest.
  const Case cases[] = {
      {"42", 42, true},
      {"  -7", -7, true},
      {"\t+3", 3, true},
      {"$1F", 31, true},
      {"0x1f", 31, true},
      {"0XFF", 255, true},
      {"-$10", -16, true},
      {"0", 0, true},
      {"", 0, false},
      {"   ", 0, false},
      {"-", 0, false},
      {"$", 0, false},
      {"0x", 0, false},
      {"12abc", 12, false},
      {"3 ", 3, false},
      {"1.5", 1, false},
      {"abc", 0, false},
      {"$1G", 1, false},
      {"12$", 12, false},
      {"9223372036854775807", 9223372036854775807, true},
      {"-9223372036854775808", INT64_MIN, true},
      {"9223372036854775808", 922337203685477580, false},  // the last digit would overflow
      {"99999999999999999999", 999999999999999999, false},
  };
  for (const Case& c : cases) {
    const IntSetting read = parseIntSetting(c.text);
    EXPECT_EQ(read.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(read.valid, c.valid) << '"' << c.text << '"';
  }
}

TEST(SettingValues, YesNoForms) {
  struct Case {
    const char* text;
    bool startsWithS, unlessEmptyOrN;
  };
  // The two rules part on text starting with neither S nor N: "1" is no by the first and yes by
  // the second. Blanks are not skipped, so " S" fails the first.
  const Case cases[] = {
      {"Sim", true, true}, {"sim", true, true}, {"S", true, true},   {"NAO", false, false},
      {"nao", false, false}, {"", false, false}, {"1", false, true}, {"yes", false, true},
      {" S", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(yesIfStartsWithS(c.text), c.startsWithS) << '"' << c.text << '"';
    EXPECT_EQ(yesUnlessEmptyOrN(c.text), c.unlessEmptyOrN) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace korali
