#include "speech/Modules.h"

#include "console/Console.h"
#include "diphone/DiphoneSynth.h"
#include "diphone/LetterToSound.h"
#include "speech/SpeechOut.h"
#include "speech/SpeechServer.h"
#include "speech/TtsServer.h"
#include "speech/WavPlayer.h"
#include "tts/TtsEngine.h"

namespace korali {

void startModules() {
  console::consoleStart();
  wavPlayerStart();
  letterToSoundStart();
  diphoneSynthStart();
  tts::ttsStart();
  ttsServerStart();
  speechServersStart();
  speechOutStart();
}

// The letter-to-sound rules, the synthesizer and the dispatcher have no stop step of their
// own: speechFinish (or the front door's stop) releases them.
void stopModules() {
  speechOutStop();
  wavPlayerStop();
  console::consoleStop();
}

}  // namespace korali
