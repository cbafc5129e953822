// The speech front door: the one way a program of the platform talks. Reads the speech
// settings, brings up the built-in voice (and a speech server when configured), writes and
// speaks lines, and owns the rule that a pending key silences speech. Main thread.
#pragma once

#include <string>

namespace korali {

void speechOutStart();  // module start-up (before the program's main flow)
void speechOutStop();   // module stop

// Does not return when the built-in voice cannot start.
void speechStart(int speed, const std::string& clipsFolder);
void speakLine(const std::string& text);
// Writes `shown` as the line and speaks `spoken`: for marks that are to be seen, not heard.
void speakLine(const std::string& shown, const std::string& spoken);
void speakText(const std::string& text);
bool isSpeaking();
void stopSpeech();
void waitPendingSpeech();
void playWaveImage(const unsigned char* image);  // RIFF/WAVE image in memory; waits
void playClick();
void discardPendingKeys();
void speechFinish();

bool stopRequested();  // set by stopSpeech, cleared when a built-in reading starts
void clearStopRequested();

}  // namespace korali
