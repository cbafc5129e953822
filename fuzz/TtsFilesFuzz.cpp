// One of the five TTS data files (chosen by the first byte) replaced by the input, the other
// four committed; a load that succeeds must then speak a fixed text.
#include "fuzz/FuzzSupport.h"
#include "platform/system/Text.h"
#include "tts/TtsEngine.h"

namespace {
void ignore(const std::string&) {}
const char* const kNames[] = {"portug.nrl", "portug.exc", "portug.abr", "portug.pro", "portug.dfn"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chosen = data[0] % 5;
  std::string paths[5];
  for (std::size_t i = 0; i < 5; ++i) {
    paths[i] = i == chosen ? korali::fuzz::scratchFile(kNames[i], korali::fuzz::asText(data + 1, size - 1))
                           : korali::fuzz::committedData(std::string("sabiatts/") + kNames[i]);
  }
  if (korali::tts::loadTtsData(paths[0], paths[1], paths[2], paths[3], paths[4], ignore)) {
    static const std::string text = korali::platform::cp1252("Rede segura, 12 redes? Não: Sr. Lima é 1.234,5.");
    korali::fuzz::check(!korali::tts::ttsPhoLines(text).empty(), "a loaded voice speaks");
  }
  return 0;
}
