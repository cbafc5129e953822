// Whether speech is still sounding, and the one wait until it has stopped: the WAV player's
// sound and, while the front door has one speaking, a speech server's voice. A pending key
// is the signal to stop: it silences everything, and isSpeaking then answers false. The
// voices below the front door wait here, so they need nothing above them. Main thread.
#pragma once

namespace korali {

// The voice of the active speech server, as the front door sees it.
struct ServerVoice {
  bool (*speaking)();
  void (*stop)();  // asked to stop by stopSpeech
};

void speakingStart();                          // no server voice, nothing stopped, speech pending
void setServerVoice(const ServerVoice* voice);  // nullptr: only the WAV player sounds

bool isSpeaking();
void stopSpeech();
void waitWhileSpeaking();
void markPendingSpeech();  // a server was given text; the next waitPendingSpeech waits for it
void waitPendingSpeech();
void playWaveImage(const unsigned char* image);  // RIFF/WAVE image in memory; waits

bool stopRequested();  // set by stopSpeech, cleared when a built-in reading starts
void clearStopRequested();

}  // namespace korali
