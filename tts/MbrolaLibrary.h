// The binding of the diphone synthesizer library, loaded at run time from the TTS folder.
// All 23 entry points must be there; a library that lacks any of them counts as absent.
// Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "synth/Mbrola.h"

namespace korali::tts {

// The entry points the engine calls; the others are resolved and never called.
struct MbrolaCalls {
  int (MBR_CALL *init)(const char* databasePath);
  int (MBR_CALL *write)(const char* line);
  int (MBR_CALL *flush)();
  int (MBR_CALL *read)(std::int16_t* samples, int maxCount);
  void (MBR_CALL *close)();
  int (MBR_CALL *reset)();
  void (MBR_CALL *setNoError)(int value);
  int (MBR_CALL *lastErrorText)(char* buffer, int size);
};

// The folder of the synthesizer library and the TTS data, without a trailing separator:
// the program's folder, else its "sabiatts" subfolder, else "\lumira\sabiatts" unchecked.
std::string ttsFolder();

// False when the library is missing, cannot be loaded or lacks an entry point; why (when
// given) then says which file and what is wrong, in code page 1252.
bool loadMbrola(std::string* why = nullptr);
void unloadMbrola();
bool mbrolaLoaded();
const MbrolaCalls& mbrola();  // valid while loaded

}  // namespace korali::tts
