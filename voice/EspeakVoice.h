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

// Where espeak-ng begins a phoneme: its name in espeak's notation and its first sample.
struct Phone {
    std::string name;
    long sample = 0;
};

struct Recording {
    std::vector<int16_t> samples;  // 22,050 Hz mono
    std::vector<Phone> phones;
};

// A text (UTF-8) or phonemes in espeak's notation, said by the voice.
std::vector<int16_t> speakText(const std::string& utf8, const VoiceSettings& settings);
Recording speakPhonemes(const std::string& phonemes, const VoiceSettings& settings);

// espeak-ng's phonemes (its ASCII notation) for a text (UTF-8), without sound.
std::string textToEspeakPhonemes(const std::string& utf8);

}  // namespace korali::voice
