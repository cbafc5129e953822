// Any text through the whole front end with the committed data.
#include "fuzz/FuzzSupport.h"
#include "tts/TtsEngine.h"

namespace {
// Loads the committed voice files once per process, then turns each input into phoneme lines and
// drops the result.
void ignore(const std::string&) {}

bool loadOnce() {
  const auto file = [](const char* name) { return korali::fuzz::committedData(std::string("sabiatts/") + name); };
  return korali::tts::loadTtsData(file("portug.nrl"), file("portug.exc"), file("portug.abr"), file("portug.pro"),
                                  file("portug.dfn"), ignore);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Keeps the first result: a failed load is not tried again, and the check sees it in each run.
  static const bool loaded = loadOnce();
  korali::fuzz::check(loaded, "committed data loads");
  korali::tts::ttsPhoLines(korali::fuzz::asText(data, size));
  return 0;
}
