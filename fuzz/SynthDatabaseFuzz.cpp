// Any bytes as the voice database of libmbrola.so (seeded with the built br4). A database
// that is refused says why; one that loads takes a pho line for every phoneme it names, and
// speaks its diphones (the first 2000), short and long, in exactly the time the lines give.
#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "synth/Mbrola.h"
#include "synth/VoiceDatabase.h"

namespace {

constexpr std::size_t kMaxDiphones = 2000;  // br4 has 1248; more would only slow one input

void drain(std::size_t& samples) {
  static short buffer[16384];
  for (int n; (n = read_MBR(buffer, 16384)) > 0;) samples += static_cast<std::size_t>(n);
}

// Writes the lines and reads what they made; aborts when they are refused.
void speak(const std::string& lines, std::size_t& samples) {
  korali::fuzz::check(write_MBR(lines.c_str()) == 0, "a loaded database's phonemes can be written");
  drain(samples);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = korali::fuzz::scratchFile("voice", korali::fuzz::asText(data, size));
  const int loaded = init_MBR(path.c_str());
  if (loaded != 0) {
    char why[256];
    korali::fuzz::check(loaded == -MBR_ERROR_BAD_DATABASE, "a damaged database is a bad database");
    korali::fuzz::check(lastErrorStr_MBR(why, sizeof why) > 0, "a refused database says why");
    return 0;
  }
  korali::synth::VoiceDatabase db;
  std::string why;
  korali::fuzz::check(korali::synth::loadDatabase(path, db, why) == korali::synth::LoadResult::ok,
                      "the loader takes what the library took");
  setNoError_MBR(1);
  char info[128];
  for (int line = 0; getDatabaseInfo_MBR(info, sizeof info, line) >= 0; ++line) {
  }
  // Every phoneme, then every diphone: short phones squeeze its halves, long ones stretch
  // them, and the pitch rises across the first phone.
  std::size_t samples = 0, ms = 0;
  for (const korali::synth::Phoneme& p : db.phonemes) {
    speak(p.name + " 10\n", samples);
    ms += 10;
  }
  for (std::size_t i = 0; i < db.diphones.size() && i < kMaxDiphones; ++i) {
    const korali::synth::Diphone& d = db.diphones[i];
    const std::size_t length = i % 16 == 0 ? 120 : 6;
    const std::string duration = " " + std::to_string(length);
    speak(db.phonemes[d.left].name + duration + " 0 90 100 300\n" + db.phonemes[d.right].name + duration + "\n",
          samples);
    ms += 2 * length;
  }
  korali::fuzz::check(flush_MBR() == 0, "the lines flush");
  drain(samples);
  korali::fuzz::check(samples == static_cast<std::size_t>(std::llround(static_cast<double>(ms) * db.sampleRate / 1000)),
                      "the database speaks the time its lines give");
  return 0;
}
