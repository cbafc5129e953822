// The Portuguese TTS as speech server type 3: finds the engine's data files from the
// SABIATTS settings, starts the engine with the user's rate and pitch, and speaks through
// it; a pending key silences it. Main thread.
#pragma once

#include <string>

#include "speech/SpeechServer.h"

namespace korali {

// Module start-up: reads SABIATTS (writing MBROLA_DB back) and fixes the five data-file paths.
void ttsServerStart();

// The server's operations, which the table of servers offers as type 3.
const SpeechServer& ttsServer();

// The engine's factors for a rate and a pitch of the settings.
double ttsDurationFactor(int rate);  // 0.8 - rate / 15
double ttsPitchFactor(int pitch);    // (pitch + 11) / 11

// The data files found at start-up, in ttsInit's order: rules, exceptions, abbreviations,
// prosody, diphone list.
const std::string& ttsDataFile(int index);

}  // namespace korali
