// Voice builder: cuts a unit out of espeak-ng's speech in context, where it sits naturally,
// so that it keeps its consonant cues, the transition into its vowel and a stop's closure.
#pragma once

#include <cstddef>
#include <string>

#include "voice/EspeakVoice.h"
#include "voice/SoundShaping.h"

namespace korali::voice {

struct UnitSound {
    Samples sound;             // 11,025 Hz, full scale 1.0
    std::size_t closure = 0;   // leading samples of a voiceless stop's closure, digital silence
};

// The unit of espeak phonemes (such as "k'a"): a consonant-initial unit is said after the
// vowel a and cut at the start of its first phoneme, a stop keeping its closure; any other
// unit is said alone. Both are followed by a pause, so that the vowel ends as it would
// before a word boundary. Empty when espeak-ng gives no sound for it.
UnitSound recordUnit(const std::string& phonemes, const VoiceSettings& settings);

}  // namespace korali::voice
