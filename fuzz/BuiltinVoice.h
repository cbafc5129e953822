// The built-in voice under the fuzzers: every module started once with the headless console
// and the null sound device, and a voice folder in the scratch folder that the settings name,
// holding the committed rules and whatever index, samples and clips a harness writes.
#pragma once

#include <stdlib.h>

#include "diphone/DiphoneSynth.h"
#include "fuzz/FuzzSupport.h"
#include "speech/Modules.h"

namespace korali::fuzz {

inline void startBuiltinVoice() {
  static const bool started = [] {
    const std::string root = scratch().path().string();
    for (const char* name : {"XDG_CONFIG_HOME", "HOME", "KORALI_DRIVE_C", "KORALI_WINDOWS_DIR"}) {
      setenv(name, root.c_str(), 1);
    }
    setenv("KORALI_CONSOLE", "headless", 1);
    setenv("KORALI_AUDIO", "null", 1);
    scratchFile("Korali/Korali.ini",
                "[TRADUTOR]\r\ndirLetras=" + root + "/letras\r\nDIRDIFONES=" + root + "/voz\r\n");
    scratchFile("letras/.keep", "");
    for (const char* name : {"regras.rgr", "portug.exc"}) {
      scratchFile(std::string("voz/") + name, korali::testing::readFileAt(committedData(std::string("difones/") + name)));
    }
    startModules();
    return true;
  }();
  (void)started;
}

// Opens the voice with its files as they are now; false when it cannot start.
inline bool openBuiltinVoice() { return synthInit() == 0; }

}  // namespace korali::fuzz
