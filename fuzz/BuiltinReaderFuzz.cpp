// The built-in voice's reader over any text: numbers, phrases, symbols, repeats and dashes,
// with a voice whose rules are the committed ones and whose index is empty. Pauses are off:
// they only wait.
#include "fuzz/BuiltinVoice.h"
#include "speech/BuiltinReader.h"
#include "speech/SpeechOut.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    korali::fuzz::startBuiltinVoice();
    korali::fuzz::scratchFile("voz/DIFONES2.IND", "");
    korali::fuzz::scratchFile("voz/DIFONES2.DIF", "");
    korali::speechStart(0, "");
    korali::setReaderPauses(0, 0, 0);
    return true;
  }();
  (void)ready;
  korali::readWithBuiltinVoice(std::string(korali::fuzz::asText(data, size)));
  return 0;
}
