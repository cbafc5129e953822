// The prosody file, then its own text through the tokenizer and the pattern choice, so the
// words of its key-word section meet their classes.
#include "fuzz/FuzzSupport.h"
#include "tts/Prosody.h"

namespace {
void ignore(const std::string&) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = korali::fuzz::asText(data, size);
  if (korali::tts::loadProsody(korali::fuzz::scratchFile("portug.pro", input), ignore)) {
    const auto patterns = korali::tts::assignPatterns(korali::tts::tokenizeForProsody(input));
    for (const auto& p : patterns) korali::fuzz::check(p.size() >= 4 && p[3] == '|', "pattern line form");
  }
  return 0;
}
