/*
 * Checks virtualKeyForScancode against a table of physical keys and the virtual keys expected for
 * them, including codes that have no key.
 */
#include "platform/console/ScancodeTable.h"

#include <gtest/gtest.h>

#include "platform/console/VirtualKeys.h"

namespace korali::platform {
namespace {

// Scancodes are USB HID usage numbers.
TEST(ScancodeTableTest, PhysicalKeysGiveTheirVirtualKeys) {
  // Several scancodes may share a virtual key: 40 and 88 both give VK_RETURN, 224 and 228
  // VK_CONTROL. Digits run from '1' at 30 to '0' at 39. The last row expects 0 for no key, a
  // negative code and one far too large.
  const std::pair<int, int> cases[] = {
      {4, 'A'},         {9, 'F'},         {15, 'L'},           {29, 'Z'},        {30, '1'},
      {39, '0'},        {40, VK_RETURN},  {41, VK_ESCAPE},     {42, VK_BACK},    {43, VK_TAB},
      {44, VK_SPACE},   {58, VK_F1},      {62, VK_F5},         {69, VK_F12},     {73, VK_INSERT},
      {74, VK_HOME},    {75, VK_PRIOR},   {76, VK_DELETE},     {77, VK_END},     {78, VK_NEXT},
      {79, VK_RIGHT},   {80, VK_LEFT},    {81, VK_DOWN},       {82, VK_UP},      {88, VK_RETURN},
      {224, VK_CONTROL}, {225, VK_SHIFT}, {226, VK_MENU},      {228, VK_CONTROL}, {230, VK_MENU},
      {0, 0},           {-1, 0},          {100000, 0},
  };
  for (auto [scancode, key] : cases) {
    SCOPED_TRACE(scancode);
    EXPECT_EQ(virtualKeyForScancode(scancode), key);
  }
}

}  // namespace
}  // namespace korali::platform
