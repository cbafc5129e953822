// korali-pho: prints, for each line of standard input (UTF-8), the pho lines the engine sends
// to the synthesizer, with the factors of a start at rate 0 and pitch 0 unless given.
#include <charconv>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Paths.h"
#include "platform/system/Text.h"
#include "tts/TtsEngine.h"
#include "tools/CommandLine.h"

namespace {

// The duration and pitch factors the speech server sets for rate 0 and pitch 0.
constexpr double kDefaultDurationFactor = 0.8;
constexpr double kDefaultPitchFactor = 1.0;
constexpr double kMaxFactor = 10.0;

const korali::ProgramHelp kHelp{
    "korali-pho",
    "[--factors DURAÇÃO ALTURA | --phonemes] [PASTA_DE_DADOS] < TEXTO",
    "Lê linhas de texto (UTF-8) da entrada padrão e escreve as linhas pho que o TTS\n"
    "português envia ao sintetizador (com --phonemes: as listas de fonemas, antes da\n"
    "duração). PASTA_DE_DADOS guarda portug.nrl, .exc, .abr, .pro e .dfn (padrão: a\n"
    "lumira/sabiatts da raiz dos dados).\n",
    "  --factors DURAÇÃO ALTURA  fatores de duração e de altura, acima de 0 e no máximo 10\n"
    "                         (padrão: 0.8 e 1.0, os de velocidade 0 e tom 0)\n"
    "  --phonemes             escreve as listas de fonemas em vez das linhas pho\n",
    {korali::kSettingsEnvironment},
    "  1  os dados do TTS não puderam ser carregados\n"};

// The whole text has to be consumed, so "0,8" fails at the comma and "1.5x" at the x. NaN and
// infinity parse but fail the range test. value may already be overwritten when this returns
// false: "12" is stored before the limit of 10 rejects it.
bool parseFactor(std::string_view text, double& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value > 0 && value <= kMaxFactor;
}

// The loader's messages arrive in CP1252, the encoding used inside the front end, while the
// terminal side of this tool is UTF-8.
void printMessage(const std::string& text) { std::cerr << korali::platform::cp1252ToUtf8(text) << '\n'; }

}  // namespace

int main(int argc, char** argv) {
  double durationFactor = kDefaultDurationFactor;
  double pitchFactor = kDefaultPitchFactor;
  bool phonemes = false;
  // The number after each option name is how many values it takes; the reads of values[0] and
  // values[1] below rely on the 2.
  const korali::CommandLine commandLine =
      korali::parseCommandLine(argc, argv, kHelp, {{"--factors", 2}, {"--phonemes", 0}});
  for (const korali::ParsedOption& option : commandLine.options) {
    if (option.name == "--phonemes") {
      phonemes = true;
    } else if (!parseFactor(option.values[0], durationFactor) || !parseFactor(option.values[1], pitchFactor)) {
      korali::usageError(kHelp, "fatores inválidos: " + option.values[0] + " " + option.values[1]);
    }
  }
  const std::vector<std::string>& operands = commandLine.operands;
  if (operands.size() > 1) korali::usageError(kHelp, "argumento inesperado: " + operands[1]);
  // Kept in UTF-8 so that messages can print it as typed; it is converted to CP1252 where a path
  // is handed to the file functions.
  std::string folder = operands.empty() ? std::string() : operands.front();
  // The text is read from standard input; a sentence given here is not a folder.
  if (!folder.empty() && !korali::platform::directoryExists(korali::platform::utf8ToCp1252(folder))) {
    korali::usageError(kHelp, "não é uma pasta: " + folder + " (o texto vem da entrada padrão)");
  }
  if (folder.empty()) folder = korali::platform::dataRoot() + "/lumira/sabiatts";
  const std::string base = korali::platform::utf8ToCp1252(folder) + "/portug";
  // The five paths share the base "portug" and are told apart by position alone, so their order
  // has to match the parameters of loadTtsData.
  if (!korali::tts::loadTtsData(base + ".nrl", base + ".exc", base + ".abr", base + ".pro", base + ".dfn",
                                printMessage)) {
    std::cerr << "korali-pho: " << korali::platform::cp1252ToUtf8(korali::tts::ttsLastError()) << " (" << folder
              << ")\n";
    return korali::kExitFailure;
  }
  // Set before the first line is read, so the same two factors apply to the whole input.
  korali::tts::ttsSetFactors(durationFactor, pitchFactor);
  std::string line;
  std::string out;
  while (std::getline(std::cin, line)) {
    out.clear();
    // The front end works on one byte per letter, which UTF-8 accented letters would break, so the
    // line is converted on the way in and the result on the way out.
    const std::string text = korali::platform::utf8ToCp1252(line);
    for (const auto& pho : phonemes ? korali::tts::ttsPhonemeList(text) : korali::tts::ttsPhoLines(text)) {
      out += pho;
      out += '\n';
    }
    std::cout << korali::platform::cp1252ToUtf8(out);
  }
  return 0;
}
