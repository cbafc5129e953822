// Code page 1252 letter helpers shared by the stages of the Portuguese front end: case
// conversion with accented letters, and the letter sets the stages test. Any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/system/Text.h"

namespace korali::tts {

char upperChar(char c);
char lowerChar(char c);
std::string upperText(std::string_view text);
std::string lowerText(std::string_view text);

// A-Z, a-z and the accented letters the normaliser and the tokenizer keep as letters.
bool isLetter(char c);

using platform::trimBlanks;  // blanks (and only blanks) at both ends

}  // namespace korali::tts
