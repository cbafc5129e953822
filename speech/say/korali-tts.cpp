// korali-tts: speaks its arguments (joined by blanks), or else each line of standard input,
// through the Portuguese TTS as the speech server does; --wav writes the sound to a WAV file
// instead, --pho takes standard input as pho lines for the synthesizer. Text may be UTF-8 or
// code page 1252. Standard input is read whole before the console starts, which would
// otherwise take its lines as key presses that stop speech.
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Notices.h"
#include "platform/system/Text.h"
#include "sound/WavPlayer.h"
#include "speech/Modules.h"
#include "speech/SpeechServer.h"
#include "tools/CommandLine.h"
#include "tts/TtsEngine.h"

namespace {

constexpr int kTtsServer = 3;

const korali::ProgramHelp kHelp{
    "korali-tts",
    "[--wav ARQUIVO] [--rate N] [--pitch N] [--pho] [TEXTO...]",
    "Fala TEXTO, ou cada linha da entrada padrão, com o TTS português, como o servidor de\n"
    "fala (TRADUTOR/SAPI=S, SERVFALA/TIPOSAPI=3). O sintetizador, a voz br4 e os dados são\n"
    "achados como o servidor os acha (seção SABIATTS, a pasta do programa,\n"
    "\\lumira\\sabiatts).\n",
    "  --wav ARQUIVO          grava o som no arquivo WAV em vez de tocá-lo\n"
    "  --rate N               velocidade como SERVFALA/VELOCIDADE (padrão 0; 3 é mais\n"
    "                         rápido)\n"
    "  --pitch N              altura como SERVFALA/TOM (padrão 0; 11 é uma oitava acima)\n"
    "  --pho                  a entrada padrão traz linhas pho, enviadas ao sintetizador\n"
    "                         como estão\n",
    {korali::kSettingsEnvironment, korali::kConsoleEnvironment},
    "  1  o TTS não pôde começar, ou o sintetizador acusou um erro\n"};

struct Options {
  std::string wav;
  bool pho = false;
  int rate = 0;
  int pitch = 0;
  std::vector<std::string> words;
};

int integerOption(const korali::ParsedOption& option) {
  const std::string& text = option.values[0];
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) {
    korali::usageError(kHelp, "número inválido: " + option.name + " " + text);
  }
  return value;
}

Options parse(int argc, char** argv) {
  const korali::CommandLine commandLine =
      korali::parseCommandLine(argc, argv, kHelp, {{"--wav", 1}, {"--rate", 1}, {"--pitch", 1}, {"--pho", 0}});
  Options options;
  for (const korali::ParsedOption& option : commandLine.options) {
    if (option.name == "--wav") options.wav = option.values[0];
    if (option.name == "--rate") options.rate = integerOption(option);
    if (option.name == "--pitch") options.pitch = integerOption(option);
    if (option.name == "--pho") options.pho = true;
  }
  options.words = commandLine.operands;
  if (options.pho && !options.words.empty()) korali::usageError(kHelp, "--pho lê a entrada padrão, sem TEXTO");
  return options;
}

std::string asCp1252(const std::string& text) { return korali::platform::utf8ToCp1252Exact(text).value_or(text); }

std::vector<std::string> inputLines() {
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(asCp1252(line));
  }
  return lines;
}

std::vector<std::string> texts(const Options& options) {
  if (options.pho || options.words.empty()) return inputLines();
  std::string text = options.words[0];
  for (std::size_t i = 1; i < options.words.size(); ++i) text += " " + options.words[i];
  return {asCp1252(text)};
}

// Every line is spoken; the first fault is the one reported.
std::optional<korali::tts::SpeakFault> speakAll(const Options& options, const std::vector<std::string>& lines) {
  if (options.pho) {
    if (korali::tts::ttsSpeakPhoLines(lines)) return std::nullopt;
    return korali::tts::ttsSpeakFault();
  }
  std::optional<korali::tts::SpeakFault> first;
  for (const std::string& text : lines) {
    if (!korali::tts::ttsSpeak(text) && !first) first = korali::tts::ttsSpeakFault();
  }
  return first;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const std::vector<std::string> lines = texts(options);
  korali::startModules();
  // The tool writes nothing on its console: a notice such as no sound is for standard error
  // only, which has it already.
  korali::platform::setNoticeSink(nullptr);
  const std::string wav = korali::platform::utf8ToCp1252(options.wav);
  if (wav.empty()) korali::prepareSoundDevice();
  if (!korali::startServer(0, options.rate, options.pitch, kTtsServer, wav)) {
    const std::string error = korali::tts::ttsLastError();
    korali::stopModules();
    std::cerr << "korali-tts: o TTS não pôde começar: " << korali::platform::cp1252ToUtf8(error) << std::endl;
    return korali::kExitFailure;
  }
  const std::optional<korali::tts::SpeakFault> fault = speakAll(options, lines);
  korali::finishServer();
  korali::stopModules();
  if (fault) {
    std::cerr << "korali-tts: o sintetizador acusou um erro"
              << (options.pho && fault->line > 0 ? " na linha " + std::to_string(fault->line) : "") << ": "
              << korali::platform::cp1252ToUtf8(fault->reason) << std::endl;
  }
  return fault ? korali::kExitFailure : korali::kExitSuccess;
}
