/*
 * Checks stressPosition against a table of Portuguese words. Positions count from 1, and 0 means
 * that no stress was found, as for "s" and the empty word.
 */
#include "tts/Stress.h"

#include <gtest/gtest.h>

#include "platform/system/Text.h"

namespace korali::tts {
namespace {

TEST(StressPosition, WrittenAccentOrTheDefaultRules) {
  const std::pair<const char*, int> cases[] = {
      {"casa", 2},  {"casas", 2}, {"amor", 3}, {"café", 4},  {"homem", 2}, {"jardim", 5}, {"lua", 2},
      {"pegue", 2}, {"aqui", 4},  {"fui", 2},  {"pai", 2},   {"meu", 2},   {"caju", 4},   {"água", 1},
      {"CASA", 2},  {"dia", 2},   {"boa", 2},  {"bom", 2},   {"quente", 3}, {"sagui", 5}, {"s", 0},
      {"", 0},      {"ÁGUA", 1},  {"pés", 2},  {"quando", 3},
  };
  for (const auto& [word, position] : cases) {
    // Converted first so that an accented letter is one byte: "café" gives 4.
    EXPECT_EQ(stressPosition(platform::cp1252(word)), position) << word;
  }
}

}  // namespace
}  // namespace korali::tts
