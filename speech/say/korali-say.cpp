// korali-say: speaks its arguments (joined by blanks), or else each line of standard input,
// exactly as speakText does: with the built-in voice, or the speech server the settings choose. Text may be UTF-8 or code page 1252.
// Standard input is read whole before the console starts: a console that takes its keys
// from standard input would otherwise see the lines as key presses, which stop speech.
#include <cstdio>
#include <string>
#include <vector>

#include "console/Console.h"
#include "platform/system/Text.h"
#include "sound/WavPlayer.h"
#include "speech/Modules.h"
#include "speech/SpeechOut.h"
#include "tools/CommandLine.h"

namespace {

const korali::ProgramHelp kHelp{
    "korali-say",
    "[--] [TEXTO...]",
    "Fala o texto dos argumentos (unidos por espaços) ou, sem argumentos, cada linha da\n"
    "entrada padrão, como o detector fala: com a voz embutida ou, com SAPI=S na seção\n"
    "TRADUTOR do Korali.ini, pelo servidor de fala que SERVFALA/TIPOSAPI escolhe (3 o TTS\n"
    "português, 5 ou 54 o speech-dispatcher, 4 o espeak-ng). Se esse servidor não puder\n"
    "ser usado, ou parar, o motivo é dito uma vez e a voz embutida continua. O texto pode\n"
    "ser UTF-8 ou código 1252; um texto que começa com '-' vem depois de '--'.\n",
    "",
    {korali::kConsoleEnvironment, korali::kSettingsEnvironment},
    "  1  a voz embutida não pôde começar\n"};

std::string asCp1252(const std::string& text) {
  return korali::platform::utf8ToCp1252Exact(text).value_or(text);
}

std::vector<std::string> textsToSay(const std::vector<std::string>& words) {
  std::vector<std::string> texts;
  if (!words.empty()) {
    std::string text = words.front();
    for (std::size_t i = 1; i < words.size(); ++i) text += " " + words[i];
    texts.push_back(asCp1252(text));
    return texts;
  }
  std::string line;
  for (int c; (c = std::getchar()) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    texts.push_back(asCp1252(line));
    line.clear();
  }
  if (!line.empty()) texts.push_back(asCp1252(line));
  return texts;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> texts = textsToSay(korali::parseCommandLine(argc, argv, kHelp).operands);
  korali::startModules();
  // The console's threads come first: a thread started while SDL loads waits for the load to end.
  korali::console::ensureConsoleWindow();
  korali::prepareSoundDevice();
  korali::speechStart(0, "");
  for (const std::string& text : texts) korali::speakText(text);
  korali::speechFinish();
  korali::stopModules();
  return 0;
}
