#include "platform/espeak/Espeak.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>

#include "platform/system/Library.h"
#include "platform/system/Text.h"

// Loaded when the engine is first started: its library brings the sound-server libraries with
// it, which a program that never speaks with it should not load.
#define KORALI_ESPEAK_ENTRIES(X)                                                                  \
  X(espeak_Initialize) X(espeak_SetSynthCallback) X(espeak_ListVoices) X(espeak_SetVoiceByName) \
  X(espeak_SetParameter) X(espeak_Synth)

namespace korali::platform::espeak {
namespace {

struct EspeakLibrary {
  KORALI_ESPEAK_ENTRIES(KORALI_LIBRARY_SLOT)
};
EspeakLibrary engine;

bool loadEngine(EspeakLibrary& table) {
  return KORALI_BIND_LIBRARY(KORALI_ESPEAK_ENTRIES, loadSystemLibrary("libespeak-ng.so.1"), table);
}

constexpr int kBufferMs = 100;  // samples come in pieces of about this length
int rate = 0;
bool tried = false;

// Returning 1 makes espeak-ng stop, 0 lets it go on. The events are walked even when wav is null,
// as the engine's last call brings no samples but may still carry a clause end.
int onSynthesis(short* wav, int count, espeak_EVENT* events) {
  auto* receiver = static_cast<Receiver*>(events->user_data);
  if (wav != nullptr && count > 0 && !receiver->samples(wav, static_cast<std::size_t>(count))) return 1;
  for (espeak_EVENT* e = events; e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type == espeakEVENT_END && !receiver->clauseEnded()) return 1;
  }
  return 0;
}

}  // namespace

bool start() {
  if (tried) return rate > 0;
  tried = true;
  if (!loadEngine(engine)) return false;
  // Without the option the library ends the whole program when its data cannot be read.
  rate = std::max(0, engine.espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kBufferMs, nullptr,
                                              espeakINITIALIZE_DONT_EXIT));
  if (rate > 0) engine.espeak_SetSynthCallback(onSynthesis);
  return rate > 0;
}

std::uint32_t sampleRate() { return static_cast<std::uint32_t>(rate); }

std::vector<Voice> voices() {
  std::vector<Voice> out;
  if (rate <= 0) return out;
  for (const espeak_VOICE** v = engine.espeak_ListVoices(nullptr); v && *v; ++v) {
    // languages: a priority byte, then the language, zero-terminated
    const char* language = (*v)->languages ? (*v)->languages + 1 : "";
    out.push_back({(*v)->identifier ? (*v)->identifier : "", (*v)->name ? (*v)->name : "", language});
  }
  return out;
}

bool selectVoice(const std::string& identifier) {
  return rate > 0 && engine.espeak_SetVoiceByName(identifier.c_str()) == EE_OK;
}

bool setRate(int wordsPerMinute) {
  return rate > 0 && engine.espeak_SetParameter(espeakRATE, std::clamp(wordsPerMinute, espeakRATE_MINIMUM, espeakRATE_MAXIMUM), 0) == EE_OK;
}

bool setPitch(int pitch) { return rate > 0 && engine.espeak_SetParameter(espeakPITCH, std::clamp(pitch, 0, 100), 0) == EE_OK; }

bool synthesise(const std::string& text, Receiver& receiver) {
  if (rate <= 0) return false;
  const std::string utf8 = cp1252ToUtf8(text);
  return engine.espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &receiver) == EE_OK;
}

}  // namespace korali::platform::espeak
