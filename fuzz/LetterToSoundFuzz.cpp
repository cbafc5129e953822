// The built-in voice's letter-to-sound rules: input = rules NUL exceptions NUL text; an empty
// rules or exceptions part takes the committed file.
#include "diphone/LetterToSound.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = korali::fuzz::splitInput(korali::fuzz::asText(data, size), 3);
  const auto fileOf = [](std::string_view part, const char* name) {
    return part.empty() ? korali::fuzz::committedData(std::string("difones/") + name)
                        : korali::fuzz::scratchFile(name, part);
  };
  korali::letterToSoundStart();
  if (korali::loadRuleFile(fileOf(parts[0], "regras.rgr")) && korali::loadExceptionFile(fileOf(parts[1], "portug.exc"))) {
    korali::textToPhonemes(std::string(parts[2]));
  }
  korali::freeRules();
  return 0;
}
