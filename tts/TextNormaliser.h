// Text normalisation of the Portuguese front end: rewrites a raw line (code page 1252) into
// words the transcription rules can read: numbers as cardinal or ordinal words, digit runs
// with hyphens digit by digit, symbols by name, abbreviations before a full stop expanded,
// consonant-only words spelled. Main thread (the abbreviations table is module state).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korali::tts {

enum class Gender { masculine, feminine };

constexpr std::size_t kMaxAbbreviations = 2000;

std::string normaliseText(std::string_view text);

// pos is 0-based here, on a digit; it ends on the first character not consumed.
std::string readNumber(std::string_view text, std::size_t& pos);

std::string cardinalWords(std::uint64_t value);  // at most 15 digits are read as a number
std::string ordinalWords(Gender gender, std::uint64_t value);
std::string symbolName(char c);  // empty when the character has no name

// pos is 0-based, on a letter; returns the word or, for a consonant-only word, its letter names.
std::string readWord(std::string_view text, std::size_t& pos);

// Lines past the first 2000 entries are ignored; false when the file cannot be opened or read.
bool loadAbbreviations(std::string_view fileName);
std::string findAbbreviation(std::string_view word);
void releaseAbbreviations();

}  // namespace korali::tts
