// Windows: espeak-ng is not built for Windows here, so the in-process engine never starts and
// the SAPI 4 voice falls back as it does without an engine.
#include "platform/espeak/Espeak.h"

namespace korali::platform::espeak {

bool start() { return false; }
std::uint32_t sampleRate() { return 0; }
std::vector<Voice> voices() { return {}; }
bool selectVoice(const std::string&) { return false; }
bool setRate(int) { return false; }
bool setPitch(int) { return false; }
bool synthesise(const std::string&, Receiver&) { return false; }

}  // namespace korali::platform::espeak
