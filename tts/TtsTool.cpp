// korali-tts: speaks its arguments (joined by blanks), or else each line of standard input,
// through the Portuguese TTS as the speech server does; --wav writes the sound to a WAV file
// instead, --pho takes standard input as pho lines for the synthesizer. Text may be UTF-8 or
// code page 1252. Standard input is read whole before the console starts, which would
// otherwise take its lines as key presses that stop speech.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Text.h"
#include "speech/Modules.h"
#include "speech/SpeechServer.h"
#include "tts/TtsEngine.h"

namespace {

constexpr const char* kVersion = "korali-tts 1.0";
constexpr int kTtsServer = 3;

struct Options {
  std::string wav;
  bool pho = false;
  int rate = 0;
  int pitch = 0;
  std::vector<std::string> words;
};

void usage(std::FILE* to) {
  std::fputs("usage: korali-tts [--wav PATH] [--rate N] [--pitch N] [--pho] [TEXT...]\n"
             "  Speaks TEXT, or else each line of standard input, with the Portuguese TTS.\n"
             "  --wav PATH  writes the sound to the WAV file PATH instead of playing it\n"
             "  --rate N    speed as SERVFALA/VELOCIDADE (default 0; 3 is faster)\n"
             "  --pitch N   pitch as SERVFALA/TOM (default 0; 11 is an octave higher)\n"
             "  --pho       standard input holds pho lines, sent to the synthesizer as they are\n"
             "  --help, --version\n"
             "The data files and the synthesizer are found as the speech server finds them\n"
             "(SABIATTS settings, the program's folder, \\lumira\\sabiatts).\n",
             to);
}

bool parseInteger(std::string_view text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string asCp1252(const std::string& text) { return korali::platform::utf8ToCp1252Exact(text).value_or(text); }

// 0 to go on; otherwise the exit code.
int parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help") {
      usage(stdout);
      return -1;
    } else if (arg == "--version") {
      std::puts(kVersion);
      return -1;
    } else if (arg == "--wav" && hasValue) {
      options.wav = argv[++i];
    } else if (arg == "--rate" && hasValue && parseInteger(argv[i + 1], options.rate)) {
      ++i;
    } else if (arg == "--pitch" && hasValue && parseInteger(argv[i + 1], options.pitch)) {
      ++i;
    } else if (arg == "--pho") {
      options.pho = true;
    } else if (arg.starts_with("--")) {
      usage(stderr);
      return 2;
    } else {
      options.words.emplace_back(arg);
    }
  }
  return 0;
}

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

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int code = parse(argc, argv, options); code != 0) return code < 0 ? 0 : code;
  const std::vector<std::string> lines = texts(options);
  korali::startModules();
  const std::string wav = korali::platform::utf8ToCp1252(options.wav);
  if (!korali::startServer(0, options.rate, options.pitch, kTtsServer, wav)) {
    const std::string error = korali::tts::ttsLastError();
    korali::stopModules();
    std::cerr << "korali-tts: the TTS cannot start"
              << (error.empty() ? " (synthesizer, voice br4 or output file)" : ": " + korali::platform::cp1252ToUtf8(error))
              << std::endl;
    return 1;
  }
  bool ok = true;
  if (options.pho) {
    ok = korali::tts::ttsSpeakPhoLines(lines);
  } else {
    for (const std::string& text : lines) ok = korali::tts::ttsSpeak(text) && ok;
  }
  korali::finishServer();
  korali::stopModules();
  if (!ok) std::cerr << "korali-tts: the synthesizer reported an error\n";
  return ok ? 0 : 1;
}
