// The SAPI 4 voice as a speech server: a text-to-speech engine in this process whose modes
// are its voices (Brazilian Portuguese first), played on the WAV player's sound device or
// written to a WAV file. Main thread.
#pragma once

#include <memory>
#include <string>

#include "sapi/Sapi4Engine.h"

namespace korali {

// voice is the 1-based mode (0 the first, beyond the last the last); rate and pitch are the
// engine's own words per minute and pitch (0 ... 100), applied only when not 0.
bool sapi4Start(int voice, int rate, int pitch, const std::string& outputFile);
void sapi4Speak(const std::string& text);
bool sapi4IsSpeaking(bool textOnly);
void sapi4Stop();
void sapi4Finish();

// Why the last start failed, for the user (code page 1252); empty after a start that worked.
std::string sapi4Trouble();

int pendingTexts();
bool audioActive();

// The engine the next start uses; by default the in-process one. For tests.
void useSapi4Engine(std::unique_ptr<Sapi4Engine> engine);

}  // namespace korali
