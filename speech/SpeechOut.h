// The speech front door: the one way a program of the platform talks. Reads the speech
// settings, brings up the built-in voice (and a speech server when configured), and writes
// and speaks lines; while a server speaks, the speaking state below (sound/Speaking.h) hears
// it too, so a pending key silences it like any other sound. Main thread.
#pragma once

#include <string>

#include "sound/Speaking.h"  // isSpeaking, stopSpeech, waitPendingSpeech, playWaveImage

namespace korali {

void speechOutStart();  // module start-up (before the program's main flow)
void speechOutStop();   // module stop

// Does not return when the built-in voice cannot start.
void speechStart(int speed, const std::string& clipsFolder);
void speakLine(const std::string& text);
// Writes `shown` as the line and speaks `spoken`: for marks that are to be seen, not heard.
void speakLine(const std::string& shown, const std::string& spoken);
void speakText(const std::string& text);
void playClick();
void discardPendingKeys();
void speechFinish();

}  // namespace korali
