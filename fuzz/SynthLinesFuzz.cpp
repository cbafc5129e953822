// Any bytes as pho input of libmbrola.so, through its C interface, on the tiny test voice
// (one pair left out, so that a missing diphone is met). The input is cut at NUL bytes; the
// first byte of each part picks what comes after its write: a read of some size and sample
// type, a flush, a reset, another rate, volume or error mode, or a load with the part's
// renames. A failed write leaves an error and its text. The input ends with a flush and its
// samples read (at most 30 s of them, so that one input stays quick).
#include "fuzz/FuzzSupport.h"
#include "synth/Mbrola.h"
#include "tests/synth/TinyVoice.h"

namespace {

constexpr std::size_t kMaxRead = 30 * korali::synth::testing::kRate;

const std::string& voice() {
  static const std::string path = [] {
    const std::string file = korali::fuzz::scratch().file("tiny");
    korali::fuzz::check(korali::synth::testing::writeTinyVoice(file, {{"i", "s"}}), "the tiny voice is written");
    return file;
  }();
  return path;
}

// The voice as it starts, whatever the input before left set.
void restart(bool reload) {
  if (reload) korali::fuzz::check(init_MBR(voice().c_str()) == 0, "the tiny voice loads");
  reset_MBR();
  setNoError_MBR(0);
  setFreq_MBR(korali::synth::testing::kRate);
  setVolumeRatio_MBR(1.0f);
}

struct Reader {
  std::size_t total = 0;
  short buffer[4096];
  // One read; false when it gave nothing or the input read enough.
  bool once(int count, int type) {
    if (total >= kMaxRead) return false;
    const int n = type == MBR_LIN16 ? read_MBR(buffer, count) : readtype_MBR(buffer, count, type);
    korali::fuzz::check(n <= count, "a read gives at most the samples asked for");
    if (n <= 0) return false;
    total += static_cast<std::size_t>(n);
    return true;
  }
  void drain() {
    while (once(4096, MBR_LIN16)) {
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool reload = true;  // the first input loads the voice, and any after a renaming
  restart(reload);
  reload = false;
  std::string_view input = korali::fuzz::asText(data, size);
  Reader reader;
  while (!input.empty()) {
    const std::size_t nul = input.find('\0');
    const std::string part(input.substr(1, nul == std::string_view::npos ? std::string_view::npos : nul - 1));
    const unsigned action = static_cast<unsigned char>(input[0]);
    input = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    if (action % 8 < 2) {
      const char* names = part.c_str();
      init_rename_MBR(voice().c_str(), action % 8 == 0 ? names : nullptr, action % 8 == 1 ? names : nullptr);
      reload = true;
      continue;
    }
    const int written = write_MBR(part.c_str());
    korali::fuzz::check(written <= 0, "a write gives 0 or an error");
    if (written < 0) {
      char why[256];
      korali::fuzz::check(lastError_MBR() == -written, "the code returned is the last error");
      korali::fuzz::check(lastErrorStr_MBR(why, sizeof why) > 0, "an error has its text");
    }
    switch (action % 8) {
      case 2: reader.once(static_cast<int>(action / 8 * 64), static_cast<int>(action / 8 % 4)); break;
      case 3: reader.drain(); break;
      case 4: flush_MBR(); break;
      case 5: reset_MBR(); break;
      case 6: setFreq_MBR(static_cast<int>(action / 8 * 1500)); break;
      case 7: setVolumeRatio_MBR(static_cast<float>(action / 8) / 2); setNoError_MBR(action & 8); break;
    }
  }
  flush_MBR();
  reader.drain();
  return 0;
}
