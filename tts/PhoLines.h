// Phoneme timing of the Portuguese front end: turns a phoneme list into the pho lines the
// synthesizer reads (name, duration in ms, at most one pitch point), with a 50 ms filler
// where the voice lacks a diphone. Main thread (the diphone list and the last phoneme of
// the previous run are module state).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korali::tts {

// Lines "a b", "a-b", "a~b"...: any run of non-symbol characters separates the two names.
// False when the file cannot be opened or read, or names no diphone.
bool loadDiphoneList(std::string_view fileName);
void releaseDiphoneList();
bool hasDiphone(std::string_view first, std::string_view second);  // letter case ignored

// Called with the two names of every pair the voice lacks, as its filler is inserted.
using DiphoneGapObserver = void (*)(std::string_view first, std::string_view second, void* context);
void setDiphoneGapObserver(DiphoneGapObserver observer, void* context);  // nullptr: none

int durationOf(std::string_view phoneme);  // the first "[DURAÇÃO]" entry of that name, else 100

std::vector<std::string> buildPhoLines(const std::vector<std::string>& phonemes, double durationFactor,
                                       double pitchFactor);

}  // namespace korali::tts
