// The Portuguese TTS engine's data and stage order: loads the five data files and turns one
// line of text into the pho lines sent to the synthesizer (normalisation, prosody tokens and
// patterns, transcription, timing). Main thread; one engine per process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tts/Prosody.h"

namespace korali::tts {

// Releases the tables of an earlier load, then loads rules, exceptions, abbreviations,
// prosody and diphone list; an empty name takes its default ("portug.nrl" ...). On failure
// ttsLastError() names the file group that failed. The prosody loader's messages go to
// show, or to the console's message box when it is null.
bool loadTtsData(std::string_view rulesFile, std::string_view exceptionsFile, std::string_view abbreviationsFile,
                 std::string_view prosodyFile, std::string_view diphoneFile, MessageShower show = nullptr);
void releaseTtsData();
const std::string& ttsLastError();

void ttsSetFactors(double durationFactor, double pitchFactor);

// The phoneme list of text: the stages before timing, for inspecting the transcription.
std::vector<std::string> ttsPhonemeList(std::string_view text);

// The lines written to the synthesizer for text, in order (without line ends); none for a
// blank text.
std::vector<std::string> ttsPhoLines(std::string_view text);

}  // namespace korali::tts
