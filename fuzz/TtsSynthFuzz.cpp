// Any text through the front end with the committed data, at a speed and pitch of the first
// byte, and its pho lines into libmbrola.so with the built br4, sent as the engine sends
// them: every line is taken, and the sound lasts exactly the durations of the lines. The
// voice comes from the data root of a normal build (KORALI_DATA_ROOT, which fuzz/run.sh sets).
#include <algorithm>
#include <sstream>

#include "fuzz/TtsData.h"
#include "platform/system/Paths.h"
#include "speech/TtsServer.h"
#include "synth/Mbrola.h"

namespace {

constexpr std::size_t kMaxText = 200;  // a longer text only takes longer to speak
constexpr int kMsSamples = 16;         // br4 is 16 kHz

bool loadOnce() {
  const std::string voice = korali::platform::dataRoot() + "/lumira/sabiatts/br4";
  if (init_MBR(voice.c_str()) != 0) {
    std::fprintf(stderr, "fuzz-tts-synth: %s does not load; build the normal build and set KORALI_DATA_ROOT\n",
                 voice.c_str());
    return false;
  }
  return korali::fuzz::loadCommittedTtsData();
}

// The duration of a phone line, 0 for a comment or an empty line.
long durationOf(const std::string& line) {
  if (line.empty() || line[0] == ';') return 0;
  std::istringstream fields(line);
  std::string name;
  long ms = -1;
  fields >> name >> ms;
  korali::fuzz::check(ms >= 0, "a phone line has a duration");
  return ms;
}

std::size_t drain() {
  static short buffer[16384];
  std::size_t total = 0;
  for (int n; (n = read_MBR(buffer, 16384)) > 0;) total += static_cast<std::size_t>(n);
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool loaded = loadOnce();
  korali::fuzz::check(loaded, "br4 and the committed data load");
  if (size == 0) return 0;
  const int rate = data[0] % 16 - 5, pitch = data[0] / 16 * 2 - 14;  // 117: both 0
  korali::tts::ttsSetFactors(korali::ttsDurationFactor(rate), korali::ttsPitchFactor(pitch));
  const std::vector<std::string> lines =
      korali::tts::ttsPhoLines(korali::fuzz::asText(data + 1, std::min(size - 1, kMaxText)));
  reset_MBR();
  setNoError_MBR(-63);
  std::size_t samples = 0, expected = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    korali::fuzz::check(write_MBR((lines[i] + "\r\n").c_str()) == 0, "the synthesizer takes every front-end line");
    expected += static_cast<std::size_t>(durationOf(lines[i])) * kMsSamples;
    if (i + 1 == lines.size()) korali::fuzz::check(flush_MBR() == 0, "the front end's lines flush");
    samples += drain();
  }
  korali::fuzz::check(samples == expected, "the sound lasts the durations of the lines");
  return 0;
}
