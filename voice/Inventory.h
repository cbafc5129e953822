// Voice builder: the sound units of the built-in voice (database keys and how espeak-ng
// says them) and the recorded clips of the letters folder.
#pragma once

#include <string>
#include <vector>

namespace korali::voice {

struct Unit {
    std::string key;        // database name: "$" and phoneme symbols in upper case, at most 8
    std::string phonemes;   // the same sound in espeak-ng's phoneme notation
};

struct Clip {
    std::string name;       // file name without ".wav"
    std::string text;       // UTF-8 text for espeak-ng, or phonemes between [[ and ]]
};

// Every key the synthesizer can ask for when it speaks what the rules write.
std::vector<Unit> voiceUnits();

// The phoneme symbols (consonants, vowels with their marks, semivowels) the units are made of.
std::vector<std::string> phonemeSymbols();

// Checks that every phoneme field of a rule file is made of known symbols; returns the
// offending lines, empty when all are known (or the file cannot be read: then "?").
std::vector<std::string> unknownRuleSymbols(const std::string& rulePath);

// Character clips, the fallback clip, number words and the named clips.
std::vector<Clip> letterClips();

}  // namespace korali::voice
