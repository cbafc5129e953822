// korali-tts: speaks its arguments (joined by blanks), or else each line of standard input,
// through the Portuguese TTS as the speech server does; --wav writes the sound to a WAV file
// instead, --pho takes standard input as pho lines for the synthesizer. Text may be UTF-8 or
// code page 1252. Standard input is read whole before the console starts, which would
// otherwise take its lines as key presses that stop speech.
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "platform/system/Text.h"
#include "speech/Modules.h"
#include "speech/SpeechServer.h"
#include "tts/TtsEngine.h"
#include "tools/CommandLine.h"

namespace {

constexpr int kTtsServer = 3;

const korali::ProgramHelp kHelp{
    "korali-tts",
    "[--wav ARQUIVO] [--rate N] [--pitch N] [--pho] [--] [TEXTO...]",
    "Fala o texto dos argumentos (unidos por espaços) ou, sem argumentos, cada linha da\n"
    "entrada padrão, com o TTS português, como o servidor de fala o faz. O texto pode ser\n"
    "UTF-8 ou código 1252. Os arquivos de dados e o sintetizador são achados como o\n"
    "servidor de fala os acha (seção SABIATTS, a pasta do programa, \\lumira\\sabiatts).\n",
    "  --wav ARQUIVO          grava o som no arquivo WAV em vez de tocá-lo\n"
    "  --rate N               velocidade como SERVFALA/VELOCIDADE (padrão 0; 3 é mais rápido)\n"
    "  --pitch N              tom como SERVFALA/TOM (padrão 0; 11 é uma oitava acima)\n"
    "  --pho                  a entrada padrão traz linhas pho, enviadas ao sintetizador como estão\n",
    {korali::kConsoleEnvironment, korali::kSettingsEnvironment},
    "  1  o TTS não pôde começar, ou o sintetizador informou um erro\n"};

// The defaults describe a run without arguments: an empty wav names no sound file, and empty words
// send texts() to standard input.
struct Options {
  std::string wav;
  bool pho = false;
  int rate = 0;
  int pitch = 0;
  std::vector<std::string> words;
};

// The whole value must be one decimal integer that fits an int. "-3" gives -3, while "3x" stops at
// the x, before the end of the text, and "+3" fails at once because from_chars takes no plus sign;
// both are reported as usage errors.
int integerOption(const korali::ParsedOption& option) {
  const std::string& text = option.values.front();
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) korali::usageError(kHelp, "número inválido: " + option.name + " " + text);
  return value;
}

// When the exact conversion gives no value, the bytes pass through unchanged and so count as code
// page 1252 already.
std::string asCp1252(const std::string& text) { return korali::platform::utf8ToCp1252Exact(text).value_or(text); }

Options parse(int argc, char** argv) {
  const korali::CommandLine line =
      korali::parseCommandLine(argc, argv, kHelp, {{"--wav", 1}, {"--rate", 1}, {"--pitch", 1}, {"--pho", 0}});
  Options options;
  options.words = line.operands;
  // Each match overwrites the field, so when an option appears twice in line.options the later
  // value holds.
  for (const korali::ParsedOption& option : line.options) {
    if (option.name == "--wav") options.wav = option.values.front();
    if (option.name == "--rate") options.rate = integerOption(option);
    if (option.name == "--pitch") options.pitch = integerOption(option);
    if (option.name == "--pho") options.pho = true;
  }
  return options;
}

std::vector<std::string> inputLines() {
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(std::cin, line)) {
    // getline removes only the line feed, so input with CR LF ends would keep a carriage return in
    // the text or pho line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(asCp1252(line));
  }
  return lines;
}

// With --pho the operands are not looked at. Otherwise they become a single text, joined before
// the conversion, so one choice of encoding covers them all.
std::vector<std::string> texts(const Options& options) {
  if (options.pho || options.words.empty()) return inputLines();
  std::string text = options.words[0];
  for (std::size_t i = 1; i < options.words.size(); ++i) text += " " + options.words[i];
  return {asCp1252(text)};
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const std::vector<std::string> lines = texts(options);
  korali::startModules();
  const std::string wav = korali::platform::utf8ToCp1252(options.wav);
  if (!korali::startServer(0, options.rate, options.pitch, kTtsServer, wav)) {
    // A copy, because ttsLastError() returns a reference to the engine's own string and the
    // message is printed only after the modules have stopped.
    const std::string error = korali::tts::ttsLastError();
    korali::stopModules();
    std::cerr << "korali-tts: the TTS cannot start"
              << (error.empty() ? " (synthesizer, voice br4 or output file)" : ": " + korali::platform::cp1252ToUtf8(error))
              << std::endl;
    return korali::kExitFailure;
  }
  bool ok = true;
  if (options.pho) {
    // The pho lines go in one call because they form one utterance: the engine resets before the
    // first and flushes after the last.
    ok = korali::tts::ttsSpeakPhoLines(lines);
  } else {
    // ttsSpeak stands left of && so that a failed line does not keep later ones from being spoken:
    // results false, true leave ok false, with both lines tried.
    for (const std::string& text : lines) ok = korali::tts::ttsSpeak(text) && ok;
  }
  // Reached after a speaking error too; ok keeps the result for the exit code until the shutdown
  // is done.
  korali::finishServer();
  korali::stopModules();
  if (!ok) std::cerr << "korali-tts: the synthesizer reported an error\n";
  return ok ? korali::kExitSuccess : korali::kExitFailure;
}
