/*
 * Checks the mapping from physical scancodes to virtual keys, including keys that exist twice on a
 * keyboard and numbers that stand for no key.
 */
#include "platform/console/ScancodeTable.h"

#include <gtest/gtest.h>

#include "platform/console/VirtualKeys.h"

namespace korali::platform {
namespace {

// Scancodes are USB HID usage numbers.
TEST(ScancodeTableTest, PhysicalKeysGiveTheirVirtualKeys) {
  // Both Enter keys (40 and 88), both Ctrl keys (224 and 228) and both Alt keys (226 and 230) give
  // one virtual key each. Zero, a negative number and one far too large must all give 0.
  const std::pair<int, int> cases[] = {
      {4, 'A'},         {9, 'F'},         {15, 'L'},           {29, 'Z'},        {30, '1'},
      {39, '0'},        {40, kVkReturn},  {41, kVkEscape},     {42, kVkBack},    {43, kVkTab},
      {44, kVkSpace},   {58, kVkF1},      {62, kVkF5},         {69, kVkF12},     {73, kVkInsert},
      {74, kVkHome},    {75, kVkPrior},   {76, kVkDelete},     {77, kVkEnd},     {78, kVkNext},
      {79, kVkRight},   {80, kVkLeft},    {81, kVkDown},       {82, kVkUp},      {88, kVkReturn},
      {224, kVkControl}, {225, kVkShift}, {226, kVkMenu},      {228, kVkControl}, {230, kVkMenu},
      {0, 0},           {-1, 0},          {100000, 0},
  };
  for (auto [scancode, key] : cases) {
    SCOPED_TRACE(scancode);
    EXPECT_EQ(virtualKeyForScancode(scancode), key);
  }
}

}  // namespace
}  // namespace korali::platform
