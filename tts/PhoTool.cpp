// korali-pho: prints, for each line of standard input (UTF-8), the pho lines the engine sends
// to the synthesizer, with the factors of a start at rate 0 and pitch 0 unless given.
#include <charconv>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/system/Paths.h"
#include "platform/system/Text.h"
#include "tts/TtsEngine.h"

namespace {

// The duration and pitch factors the speech server sets for rate 0 and pitch 0.
constexpr double kDefaultDurationFactor = 0.8;
constexpr double kDefaultPitchFactor = 1.0;
constexpr double kMaxFactor = 10.0;

void usage() {
  std::cerr << "usage: korali-pho [--factors DURATION PITCH | --phonemes] [DATA_FOLDER]\n"
               "  Reads lines of text from standard input and prints their pho lines\n"
               "  (with --phonemes: their phoneme lists, before timing).\n"
               "  DURATION and PITCH are factors above 0 and at most 10 (default 0.8 and 1.0).\n"
               "  DATA_FOLDER holds portug.nrl, .exc, .abr, .pro and .dfn (default: the data root's\n"
               "  lumira/sabiatts).\n";
}

bool parseFactor(std::string_view text, double& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value > 0 && value <= kMaxFactor;
}

void printMessage(const std::string& text) { std::cerr << korali::platform::cp1252ToUtf8(text) << '\n'; }

}  // namespace

int main(int argc, char** argv) {
  double durationFactor = kDefaultDurationFactor;
  double pitchFactor = kDefaultPitchFactor;
  std::string folder;
  bool phonemes = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--factors" && i + 2 < argc) {
      if (!parseFactor(argv[i + 1], durationFactor) || !parseFactor(argv[i + 2], pitchFactor)) {
        usage();
        return 2;
      }
      i += 2;
    } else if (arg == "--phonemes") {
      phonemes = true;
    } else if (!arg.starts_with('-') && folder.empty()) {
      folder = arg;
    } else {
      usage();
      return 2;
    }
  }
  if (folder.empty()) folder = korali::platform::dataRoot() + "/lumira/sabiatts";
  const std::string base = korali::platform::utf8ToCp1252(folder) + "/portug";
  if (!korali::tts::loadTtsData(base + ".nrl", base + ".exc", base + ".abr", base + ".pro", base + ".dfn",
                                printMessage)) {
    std::cerr << "korali-pho: " << korali::platform::cp1252ToUtf8(korali::tts::ttsLastError()) << " (" << folder
              << ")\n";
    return 1;
  }
  korali::tts::ttsSetFactors(durationFactor, pitchFactor);
  std::string line;
  std::string out;
  while (std::getline(std::cin, line)) {
    out.clear();
    const std::string text = korali::platform::utf8ToCp1252(line);
    for (const auto& pho : phonemes ? korali::tts::ttsPhonemeList(text) : korali::tts::ttsPhoLines(text)) {
      out += pho;
      out += '\n';
    }
    std::cout << korali::platform::cp1252ToUtf8(out);
  }
  return 0;
}
