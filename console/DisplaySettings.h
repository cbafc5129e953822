// The console's display settings (sections VIDEO and BRAILLE of the settings file), read
// once when the window is created. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/console/ConsoleBackend.h"

namespace korali::console {

using ColourMap = std::array<std::uint8_t, 16>;  // colour code -> palette index

ColourMap identityColourMap();

struct DisplaySettings {
  ColourMap colourMap = identityColourMap();
  bool barCaret = false;
  bool fastScrolling = false;
  std::uint8_t textAttribute = 0x0F;  // background * 16 | text colour
  std::uint8_t brailleMode = 0;
  platform::FontRequest font;
  bool maximized = false;
};

// TABCORES: the comma-separated entries over the identity map; an element that is not a
// whole number is stored as far as it parses and ends the list.
ColourMap parseColourMap(std::string_view text);

// Reads every key from the settings file; the work area sizes the default font.
DisplaySettings readDisplaySettings(int workWidth, int workHeight);

}  // namespace korali::console
