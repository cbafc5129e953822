// Any text through the whole front end with the committed data.
#include "fuzz/TtsData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korali::fuzz::check(korali::fuzz::loadCommittedTtsData(), "committed data loads");
  korali::tts::ttsPhoLines(korali::fuzz::asText(data, size));
  return 0;
}
