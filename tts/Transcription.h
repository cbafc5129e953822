// Transcription of the Portuguese front end: an exceptions list replaces irregular words by
// an alias the rules read correctly, then ordered context-sensitive letter-to-phoneme rules
// rewrite each word into phoneme lines, with ">" in front of the phoneme where the stressed
// vowel begins. Main thread (the rule table and the exceptions list are module state).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korali::tts {

constexpr std::size_t kMaxExceptions = 15000;

struct TranscriptionRule {
  std::string left;         // at most 5 characters
  std::string middle;       // 1 to 5 characters
  std::string right;        // at most 5 characters
  std::string replacement;  // at most 20 characters; "&" separates phonemes
};

// Rule lines without a middle, or whose middle begins below code 32, are not stored; false
// when the file cannot be read or holds no rule.
bool loadRules(std::string_view fileName);
void releaseRules();

// Lines past the first 15000 entries are ignored; lines are read up to 255 characters.
bool loadExceptions(std::string_view fileName);
void releaseExceptions();

void applyExceptions(std::string& word);  // word in upper case
bool isUnstressedWord(std::string_view word);

// Appends the phoneme lines of word (upper case) and its separator; stress below 1: no marker.
void transcribeWord(std::string_view word, int stress, std::vector<std::string>& list);

std::vector<std::string> transcribeTokens(const std::vector<std::string>& patterns);
void applyLiaison(std::vector<std::string>& list);

}  // namespace korali::tts
