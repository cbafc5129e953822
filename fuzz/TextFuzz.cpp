// Code page 1252 <-> UTF-8: every single-byte text survives the round trip, and UTF-8 that
// converts exactly converts back to itself.
#include "fuzz/FuzzSupport.h"
#include "platform/system/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korali::platform;
  const std::string_view input = korali::fuzz::asText(data, size);
  const auto back = utf8ToCp1252Exact(cp1252ToUtf8(input));
  korali::fuzz::check(back && *back == input, "cp1252 -> UTF-8 -> cp1252");
  if (const auto exact = utf8ToCp1252Exact(input)) {
    korali::fuzz::check(cp1252ToUtf8(*exact) == input, "UTF-8 -> cp1252 -> UTF-8");
    korali::fuzz::check(utf8ToCp1252(input) == *exact, "the lenient form agrees where exact works");
    korali::fuzz::check(utf8ToCp1252Marked(input, '?') == exact, "the marked form agrees where exact works");
  }
  return 0;
}
