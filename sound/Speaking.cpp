/*
 * Joins the WAV player and an optional speech server into one answer, polled between window
 * messages by the waits; a pending key makes the poll itself stop both.
 */
#include "sound/Speaking.h"

#include <cstdint>

#include "console/Console.h"
#include "platform/messages/MessageQueue.h"
#include "sound/WavPlayer.h"

namespace korali {
namespace {

// Wakes a wait for window messages; it carries nothing.
constexpr std::uint32_t kWakeUpMessage = 1123;

struct State {
  const ServerVoice* server = nullptr;
  bool pendingSpeech = true;
  bool stopRequested = false;
};

State state;

}  // namespace

void speakingStart() { state = State{}; }

// Only the pointer is kept, so the voice must stay alive while it is set.
void setServerVoice(const ServerVoice* voice) { state.server = voice; }

bool isSpeaking() {
  if (console::keyPressed()) {
    stopSpeech();
    return false;
  }
  // isPlaying goes first: it pumps messages, so finished buffers are counted off even while a
  // server speaks.
  return isPlaying() || (state.server != nullptr && state.server->speaking());
}

void stopSpeech() {
  stopPlaying();
  state.stopRequested = true;
  if (state.server != nullptr) state.server->stop();
  console::postToConsole(kWakeUpMessage);
}

void waitWhileSpeaking() {
  while (isSpeaking()) platform::waitMessage();
}

void markPendingSpeech() { state.pendingSpeech = true; }

void waitPendingSpeech() {
  if (!state.pendingSpeech) return;
  waitWhileSpeaking();
  // Later calls return at once until markPendingSpeech or speakingStart sets it again.
  state.pendingSpeech = false;
}

void playWaveImage(const unsigned char* image) {
  waitPendingSpeech();
  playImage(image);
  waitWhileSpeaking();
}

bool stopRequested() { return state.stopRequested; }

void clearStopRequested() { state.stopRequested = false; }

}  // namespace korali
