// The binding of the diphone synthesizer library, loaded at run time from the TTS folder.
// All 23 entry points must be there; a library that lacks any of them counts as absent.
// Main thread.
#pragma once

#include <cstdint>
#include <string>

namespace korali::tts {

// The entry points the engine calls; the others are resolved and never called.
struct MbrolaCalls {
  int (*init)(const char* databasePath);
  int (*write)(const char* line);
  int (*flush)();
  int (*read)(std::int16_t* samples, int maxCount);
  void (*close)();
  int (*reset)();
  void (*setNoError)(int value);
  int (*lastErrorText)(char* buffer, int size);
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
