/*
 * Builds the console's display settings from the text of the settings file. readDisplaySettings
 * finds the file once, fetches each key as a string with a fallback, and converts it through the
 * small helpers, none of which reports a bad value. A key that comes back empty has a default of
 * its own, which can differ from the fallback: CORLETRA has 15 and 7.
 */
#include "console/DisplaySettings.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "console/Console.h"
#include "platform/system/Text.h"
#include "settings/ConfigStore.h"
#include "settings/ProfileFile.h"
#include "settings/SettingValues.h"

namespace korali::console {
namespace {

constexpr std::size_t kValueBuffer = 80;

// An empty value gives NUL, which matches neither 'S' nor 'N'. The unsigned char cast is needed
// because toupper is undefined for negative values, which accented letters can be.
char upperFirst(const std::string& value) {
  return value.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
}

int number(const std::string& value) {
  const std::int64_t parsed = parseIntSetting(value).value;
  // Out-of-range numbers keep their low 32 bits, as a 32-bit conversion would.
  return static_cast<int>(static_cast<std::uint32_t>(parsed));
}

class SettingsFile {
 public:
  SettingsFile() : path_(configFilePath()) {}
  std::string read(std::string_view section, std::string_view key, std::string_view fallback) const {
    std::string value;
    getPrivateProfileString(section, key, fallback, value, kValueBuffer, path_);
    return value;
  }

 private:
  std::string path_;
};

}  // namespace

ColourMap identityColourMap() {
  ColourMap map{};
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint8_t>(i);
  return map;
}

ColourMap parseColourMap(std::string_view text) {
  ColourMap map = identityColourMap();
  if (text.empty()) return map;
  // The added comma closes the last element like the others. With "3,x" entry 0 becomes 3, "x"
  // ends the loop, and the entries after it keep their identity values.
  std::string rest = std::string(text) + ",";
  for (std::size_t entry = 0; entry < map.size(); ++entry) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string::npos) break;
    // The comma is found before trimming, so a blank in front of an element cuts it short.
    rest = std::string(platform::trimBlanksAndControls(rest));
    const IntSetting element = parseIntSetting(std::string_view(rest).substr(0, comma));
    map[entry] = static_cast<std::uint8_t>(element.value);
    if (!element.valid) break;
    // The comma was measured before trimming and may lie past the shortened text, hence the limit.
    rest.erase(0, std::min(comma + 1, rest.size()));
  }
  return map;
}

DisplaySettings readDisplaySettings(int workWidth, int workHeight) {
  const SettingsFile file;
  DisplaySettings s;
  s.colourMap = parseColourMap(file.read("VIDEO", "TABCORES", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"));
  s.barCaret = upperFirst(file.read("VIDEO", "CURSORLEGADO", "S")) == 'N';
  s.fastScrolling = upperFirst(file.read("VIDEO", "LENTO", "N")) == 'S';
  const std::string background = file.read("VIDEO", "CORFUNDO", "0");
  const std::string text = file.read("VIDEO", "CORLETRA", "15");
  const int backgroundCode = background.empty() ? 0 : number(background);
  const int textCode = text.empty() ? 7 : number(text);
  // Background 1 and text 15 give 0x1F; only the low eight bits are kept.
  s.textAttribute = static_cast<std::uint8_t>((static_cast<unsigned>(backgroundCode) << 4) |
                                              static_cast<unsigned>(textCode));
  const std::string mode = file.read("BRAILLE", "MODO", "0");
  // Keeps the low two bits of the first character: '2' is 0x32 and gives 2, '4' is 0x34 and gives
  // 0.
  s.brailleMode = mode.empty() ? 0 : static_cast<std::uint8_t>(static_cast<unsigned char>(mode[0]) & 3);
  s.font.face = file.read("VIDEO", "FONTE", "Lucida Console");
  // At a work width of 1024 the default is min(13, 1024 / 80), so 12.
  const std::string width = file.read("VIDEO", "LARGURALETRA", "");
  const std::string height = file.read("VIDEO", "ALTURALETRA", "");
  // 13 per 1024 pixels makes 80 columns 1.6% wider than the work area, which pushed the
  // first column off the screen: the default width is also held to a fit.
  s.font.width = width.empty() ? std::min(static_cast<int>(workWidth / 1024.0 * 13), workWidth / kColumns) : number(width);
  s.font.height = height.empty() ? static_cast<int>(workHeight / 734.0 * 28) : number(height);
  const std::string weight = file.read("VIDEO", "PESOLETRA", "700");
  s.font.weight = weight.empty() ? 0 : number(weight);
  const std::string normalSize = file.read("VIDEO", "CANTOTELA", "SIM");
  s.maximized = !(normalSize.empty() || upperFirst(normalSize) == 'S');
  return s;
}

}  // namespace korali::console
