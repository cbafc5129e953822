// The sound output of a Windows program that never plays (a tool): no waveOut device, so the
// choice of backend falls to the null one.
#include "platform/audio/AudioBackend.h"

namespace korali::platform::audio {

std::unique_ptr<Backend> makeWaveOutBackend() { return nullptr; }

}  // namespace korali::platform::audio
