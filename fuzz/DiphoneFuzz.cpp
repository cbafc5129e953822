// The diphone index and sample file: input = index length (2 bytes, little endian), index,
// phoneme-string length (2 bytes), phoneme string, samples. The voice opens with them and
// says the phoneme string.
#include "fuzz/BuiltinVoice.h"

namespace {
// The next part of the input, its length given by two bytes in front; cut at the end.
std::string_view lengthPrefixed(std::string_view& input) {
  if (input.size() < 2) {
    input = {};
    return {};
  }
  const std::size_t length = static_cast<unsigned char>(input[0]) | static_cast<unsigned char>(input[1]) << 8;
  const std::string_view part = input.substr(2, length);
  input.remove_prefix(2 + part.size());
  return part;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korali::fuzz::startBuiltinVoice();
  std::string_view input = korali::fuzz::asText(data, size);
  korali::fuzz::scratchFile("voz/DIFONES2.IND", lengthPrefixed(input));
  const std::string phonemes(lengthPrefixed(input));
  korali::fuzz::scratchFile("voz/DIFONES2.DIF", input);
  korali::fuzz::check(korali::fuzz::openBuiltinVoice(), "any index and sample file open");
  korali::synthUnits(phonemes, false);
  korali::synthSpeak(phonemes, true);
  korali::synthFinish();
  return 0;
}
