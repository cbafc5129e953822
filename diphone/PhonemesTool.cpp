// korali-phonemes: for every line of standard input, the phoneme string of the built-in
// voice's rules, a tab, and the units its synthesizer would join for it with the configured
// database. A help for people who write voice data.
#include <iostream>
#include <string>

#include "diphone/DiphoneSynth.h"
#include "diphone/LetterToSound.h"
#include "platform/system/Text.h"
#include "tools/CommandLine.h"

namespace {

const korali::ProgramHelp kHelp{
    "korali-phonemes",
    "< TEXTO",
    "Para cada linha da entrada padrão (UTF-8), escreve a cadeia de fonemas das regras da\n"
    "voz embutida, uma tabulação e as unidades que o sintetizador juntaria para ela com o\n"
    "banco de difones configurado. Uma ajuda para quem escreve os dados da voz.\n",
    "",
    {korali::kSettingsEnvironment},
    "  1  a voz embutida não pôde começar\n"};

}  // namespace

int main(int argc, char** argv) {
  using namespace korali;
  const CommandLine commandLine = parseCommandLine(argc, argv, kHelp);
  if (!commandLine.operands.empty()) usageError(kHelp, "argumento inesperado: " + commandLine.operands.front());
  letterToSoundStart();
  diphoneSynthStart();
  if (const int code = synthInit(); code != 0) {
    std::cerr << "korali-phonemes: a voz embutida não pôde começar (código " << code
              << ", banco de dados " << diphoneDatabaseName() << ")\n";
    return kExitFailure;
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
