// Stress position of a Portuguese word from its written form: a written accent decides,
// otherwise the default rules of Portuguese, read from the end of the word. Any thread.
#pragma once

#include <string_view>

namespace korali::tts {

// 1-based position of the stressed vowel in word (any case), or 0 when it has no vowel.
int stressPosition(std::string_view word);

}  // namespace korali::tts
