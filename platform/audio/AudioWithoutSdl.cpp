// The sound output of a program built without SDL (a tool that never plays): there is no
// SDL device, so the choice of backend falls to the null one.
#include "platform/audio/AudioBackend.h"

namespace korali::platform::audio {

std::unique_ptr<Backend> makeSdlBackend() { return nullptr; }
void prepareSdlBackend() {}

}  // namespace korali::platform::audio
