// korali-phonemes: for every line of standard input, the phoneme string of the built-in
// voice's rules, a tab, and the units its synthesizer would join for it with the configured
// database. A help for people who write voice data.
#include <iostream>
#include <string>

#include "diphone/DiphoneSynth.h"
#include "diphone/LetterToSound.h"
#include "platform/system/Text.h"

int main() {
  using namespace korali;
  letterToSoundStart();
  diphoneSynthStart();
  if (const int code = synthInit(); code != 0) {
    std::cerr << "korali-phonemes: the built-in voice cannot start (code " << code << ", database "
              << diphoneDatabaseName() << ")\n";
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Input is UTF-8; a line that is not is taken as code page 1252 already.
    const std::string text = platform::utf8ToCp1252Exact(line).value_or(line);
    const std::string phonemes = textToPhonemes(text);
    std::string units;
    for (const std::string& unit : synthUnits(phonemes, false)) {
      if (!units.empty()) units += ' ';
      units += unit;
    }
    std::cout << platform::cp1252ToUtf8(phonemes) << '\t' << platform::cp1252ToUtf8(units) << '\n';
  }
  synthFinish();
  return 0;
}
