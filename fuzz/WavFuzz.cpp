// The WAV player on any file, through the null sound device and the headless console.
#include <stdlib.h>

#include "console/Console.h"
#include "console/ConsoleTesting.h"
#include "fuzz/FuzzSupport.h"
#include "platform/audio/AudioTesting.h"
#include "sound/WavPlayer.h"

namespace {
// Returns a value only so that a static can hold it and run this once.
bool startPlayer() {
  const char* root = korali::fuzz::scratch().path().c_str();
  // Home, configuration and drive paths all lead to the scratch directory, set before the console
  // and player start.
  for (const char* name : {"XDG_CONFIG_HOME", "HOME", "KORALI_DRIVE_C", "KORALI_WINDOWS_DIR"}) setenv(name, root, 1);
  setenv("KORALI_CONSOLE", "headless", 1);
  korali::console::consoleStart();
  korali::console::testing::useInProcessKeys();
  korali::platform::testing::selectAudioBackend("null");
  korali::wavPlayerStart();
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Console, backend and player stay up across inputs; only the file changes.
  static const bool ready = startPlayer();
  (void)ready;
  korali::playFile(korali::fuzz::scratchFile("sound.wav", korali::fuzz::asText(data, size)));
  return 0;
}
