#include "speech/Modules.h"

#include "console/Console.h"
#include "diphone/DiphoneSynth.h"
#include "diphone/LetterToSound.h"
#include "sapi/Sapi4Voice.h"
#include "sapi/Sapi5Voice.h"
#include "sound/WavPlayer.h"
#include "speech/SpeechOut.h"
#include "speech/SpeechServer.h"
#include "speech/TtsServer.h"
#include "tts/TtsEngine.h"

namespace korali {

namespace {

// The SAPI voices' operations as the dispatcher calls them.
constexpr SpeechServer kSapi4{sapi4Start, sapi4Speak, sapi4IsSpeaking, sapi4Stop, sapi4Finish};

template <const Sapi5Instance& instance>
constexpr SpeechServer kSapi5{
    [](int voice, int rate, int pitch, const std::string& outputFile) {
      return sapi5Start(instance, voice, rate, pitch, outputFile);
    },
    [](const std::string& text) { sapi5Speak(instance, text); },
    [](bool) { return sapi5IsSpeaking(instance); },
    [] { sapi5Stop(instance); },
    [] { sapi5Finish(instance); },
};

// Every speech server by its kind (SERVFALA/TIPOSAPI chooses the kind): the one place that
// knows every engine.
struct ServerEntry {
  ServerKind kind;
  const SpeechServer* server;
  ServerTroubleCheck trouble;
};
const ServerEntry kServers[] = {
    {ServerKind::PortugueseTts, &ttsServer(), nullptr},
    {ServerKind::Sapi4, &kSapi4, sapi4Trouble},
    {ServerKind::Sapi51, &kSapi5<kSapi51>, [] { return sapi5Trouble(kSapi51); }},
    {ServerKind::Sapi54, &kSapi5<kSapi54>, [] { return sapi5Trouble(kSapi54); }},
};

void offerServers() {
  for (const ServerEntry& entry : kServers) {
    registerSpeechServer(entry.kind, entry.server);
    registerServerTroubleCheck(entry.kind, entry.trouble);
  }
}

// The servers are offered from the program's start, before any module starts, so that a
// test may put servers of its own in their place.
[[maybe_unused]] const bool serversOffered = (offerServers(), true);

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
