// The Portuguese TTS engine: loads the synthesizer library, its voice and the five data
// files, turns one line of text into pho lines (normalisation, prosody tokens and patterns,
// transcription, timing), has them synthesised and plays the samples through the WAV player
// or appends them to a WAV file. Main thread; one engine per process.
#pragma once

#include <cstddef>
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

void ttsStart();  // module start-up: both factors 1.0

// The WAV file written by the next ttsInit in place of playing; empty plays the sound.
void ttsSetOutputFile(std::string_view name);
// The text file every pho list is appended to before it is synthesised; empty for none.
void ttsSetLogFile(std::string_view name);

// Loads the library from ttsFolder, starts it on the voice "br4" and loads the data files;
// the database name is accepted and not used. The first failure ends it with false, and
// ttsLastError() then says which file failed and why.
bool ttsInit(std::string_view databaseName, std::string_view rulesFile, std::string_view exceptionsFile,
             std::string_view abbreviationsFile, std::string_view prosodyFile, std::string_view diphoneFile);

// Synthesises text and hands all of its sound over (queued or written) before it returns;
// false when the synthesizer failed or the file could not be written. A blank text is true.
// The sound begins with the text's first sound: the silence of its opening pause is dropped.
bool ttsSpeak(std::string_view text);
// The same for pho lines given as they are, without the front end, silences and all.
bool ttsSpeakPhoLines(const std::vector<std::string>& phoLines);

// Why the last ttsSpeak or ttsSpeakPhoLines gave false: its first fault, in code page 1252,
// and the number (from 1) of the pho line it lies in among the lines given; 0 for none.
struct SpeakFault {
  std::size_t line = 0;
  std::string reason;
};
const SpeakFault& ttsSpeakFault();

bool ttsIsSpeaking();  // false when writing a file
void ttsStop();        // silences the WAV player; nothing when writing a file
// Completes the WAV file with its exact size, releases the tables and the library.
void ttsFinish();

// The phoneme list of text: the stages before timing, for inspecting the transcription.
std::vector<std::string> ttsPhonemeList(std::string_view text);

// The lines written to the synthesizer for text, in order (without line ends); none for a
// blank text.
std::vector<std::string> ttsPhoLines(std::string_view text);

}  // namespace korali::tts
