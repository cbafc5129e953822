#include "speech/Modules.h"

#include "console/Console.h"
#include "diphone/DiphoneSynth.h"
#include "diphone/LetterToSound.h"
#include "sapi/Sapi4Voice.h"
#include "sapi/Sapi5Voice.h"
#include "speech/SpeechOut.h"
#include "speech/SpeechServer.h"
#include "speech/TtsServer.h"
#include "speech/WavPlayer.h"
#include "tts/TtsEngine.h"

namespace korali {

namespace {

void registerSapiServers() {
  registerSpeechServer(ServerKind::Sapi4, &sapi4Server());
  registerSpeechServer(ServerKind::Sapi51, &sapi51Server());
  registerSpeechServer(ServerKind::Sapi54, &sapi54Server());
  registerServerLostCheck(ServerKind::Sapi51, [] { return sapi5Lost(kSapi51); });
  registerServerLostCheck(ServerKind::Sapi54, [] { return sapi5Lost(kSapi54); });
}

// The system voices are offered from the program's start, before any module starts, so that
// a test may put servers of its own in their place.
[[maybe_unused]] const bool sapiServersOffered = (registerSapiServers(), true);

}  // namespace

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
