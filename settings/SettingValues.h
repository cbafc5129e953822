// How setting values are read as numbers and yes/no answers.
#pragma once

#include <cstdint>
#include <string_view>

namespace korali {

struct IntSetting {
  std::int64_t value = 0;  // what was read before the first character that does not fit
  bool valid = false;      // the whole text fits
};

// Optional leading blanks, an optional sign, decimal digits; "$" or "0x" gives hexadecimal.
IntSetting parseIntSetting(std::string_view text);

bool yesIfStartsWithS(std::string_view value);     // S or s: yes (Sim); anything else: no
bool yesUnlessEmptyOrN(std::string_view value);    // empty or N/n: no; anything else: yes

}  // namespace korali
