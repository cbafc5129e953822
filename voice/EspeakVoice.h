// Voice builder: the espeak-ng Brazilian Portuguese voice as a source of raw speech.
// Single-threaded; one voice per process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korali::voice {

struct VoiceSettings {
    int rate = 175;   // words per minute
    int range = 50;   // pitch range, 0 = monotone
};

// Starts espeak-ng from a data folder built in workDir that mirrors the installed one
// (a folder holding "phontab"), so that the flat variant (no flutter) can sit beside it.
// False when espeak-ng cannot start.
bool startEspeak(const std::string& installed, const std::string& workDir);
void stopEspeak();

// 22,050 Hz mono samples of a text (UTF-8) or of phonemes in espeak's notation.
std::vector<int16_t> speakText(const std::string& utf8, const VoiceSettings& settings);
std::vector<int16_t> speakPhonemes(const std::string& phonemes, const VoiceSettings& settings);

}  // namespace korali::voice
