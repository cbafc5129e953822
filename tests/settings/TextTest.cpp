/*
 * Checks the conversions between UTF-8 and code page 1252, and the caseless comparison of text in
 * that code page. Three conversions to the code page differ in what they do with text it cannot
 * hold: the exact one refuses it, the lenient one puts question marks, and the marked one puts a
 * chosen character but still refuses malformed UTF-8.
 */
#include "platform/system/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace korali::platform {
namespace {

TEST(Text, EveryByteRoundTripsThroughUtf8) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    const auto back = utf8ToCp1252Exact(cp1252ToUtf8(one));
    ASSERT_TRUE(back.has_value()) << "byte " << byte;
    EXPECT_EQ(*back, one) << "byte " << byte;
  }
}

TEST(Text, HighBytesMapToTheirCharacters) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  };
  // Bytes to which the code page gives no character, such as 0x81, become the control code of the
  // same number, which keeps the round trip lossless.
  const Case cases[] = {
      {0x80, "\u20AC"}, {0x81, "\xC2\x81"}, {0x83, "\u0192"}, {0x8A, "\u0160"}, {0x8D, "\xC2\x8D"},
      {0x8F, "\xC2\x8F"}, {0x90, "\xC2\x90"}, {0x91, "\u2018"}, {0x96, "\u2013"}, {0x99, "\u2122"},
      {0x9D, "\xC2\x9D"}, {0x9F, "\u0178"}, {0xA0, "\u00A0"}, {0xC7, "\u00C7"}, {0xE3, "\u00E3"},
      {0xFF, "\u00FF"}, {'A', "A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
  }
  EXPECT_EQ(cp1252("Não é possível €"), "N\xE3o \xE9 poss\xEDvel \x80");
}

TEST(Text, ExactConversionRejectsWhatCodePage1252Lacks) {
  const char* rejected[] = {
      "\xC0\x80",          // overlong NUL
      "\xE0\x80\xAF",      // overlong slash
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xE2\x82",          // truncated euro sign
      "\x80",              // lone continuation byte
      "\u0100",            // Latin A with macron: not in the code page
      "\xC2\x80",          // U+0080: the byte 0x80 is the euro sign
      "ok \u4E2D",
  };
  for (const char* text : rejected) EXPECT_FALSE(utf8ToCp1252Exact(text).has_value()) << text;
}

TEST(Text, LenientConversionMarksEachBadSequence) {
  // The literal is split because "b" would otherwise be read as another hex digit of the escape.
  // The truncated sequence gets one mark for its two bytes, while 0xFF and 0xFE below get one
  // each.
  EXPECT_EQ(utf8ToCp1252("a\xE2\x82" "b"), "a?b");
  EXPECT_EQ(utf8ToCp1252("\u4E2D\u6587 ok"), "?? ok");
  EXPECT_EQ(utf8ToCp1252("\xFF\xFE"), "??");
  EXPECT_EQ(utf8ToCp1252("\u20AC\u00E7"), "\x80\xE7");
}

TEST(Text, MarkedConversionMarksOnlyWhatTheCodePageLacks) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Caf\u00E9 \U0001F4F6", "Caf\xE9 *"},  // an emoji among letters the code page has
      {"\u4E2D\u20AC\u0100", "*\x80*"},
      {"", ""},
      {"Caf\xE9", std::nullopt},  // not UTF-8
      {"ok \xE2\x82", std::nullopt},
  };
  for (const auto& [text, converted] : cases) EXPECT_EQ(utf8ToCp1252Marked(text, '*'), converted) << text;
}

TEST(Text, CaseFoldingCoversAccentedLetters) {
  EXPECT_TRUE(equalsIgnoringCase("TRADUTOR", "tradutor"));
  EXPECT_TRUE(equalsIgnoringCase(cp1252("AÇÃO"), cp1252("ação")));
  // These pairs do not lie 0x20 apart as the other accented letters do: Š and š are 0x8A and 0x9A,
  // Ÿ and ÿ are 0x9F and 0xFF.
  EXPECT_TRUE(equalsIgnoringCase(cp1252("ŠŒŽŸ"), cp1252("šœžÿ")));
  EXPECT_FALSE(equalsIgnoringCase("abc", "abd"));
  EXPECT_FALSE(equalsIgnoringCase("abc", "abcd"));
  // 0xD7 and 0xF7 are 0x20 apart like a letter pair, so folding by that distance alone would match
  // them.
  EXPECT_FALSE(equalsIgnoringCase(cp1252("×"), cp1252("÷")));  // not a letter pair
}

}  // namespace
}  // namespace korali::platform
