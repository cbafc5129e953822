// A recorded clip of the letters folder, as the diphone synthesizer appends it: the input is
// the clip of the digit 1 in a voice without diphones.
#include "fuzz/BuiltinVoice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korali::fuzz::startBuiltinVoice();
  static const bool voice = [] {
    korali::fuzz::scratchFile("voz/DIFONES2.IND", "");
    korali::fuzz::scratchFile("voz/DIFONES2.DIF", "");
    return korali::fuzz::openBuiltinVoice();
  }();
  korali::fuzz::check(voice, "a voice without diphones opens");
  korali::fuzz::scratchFile("letras/_49.wav", korali::fuzz::asText(data, size));
  korali::synthSpeak("[ /_1]", true);
  return 0;
}
