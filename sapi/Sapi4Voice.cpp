/*
 * Runs one speech session at a time on a Sapi4Engine, from start through speak to finish, with its
 * progress in a single shared state. Text is trimmed, cut to fit one fixed buffer and handed to
 * the engine. The engine reports back through the two sinks, which update a count of pending texts
 * and an audio flag. sapi4IsSpeaking pumps the engine before reading both, so polling it keeps
 * them current.
 */
#include "sapi/Sapi4Voice.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "console/Console.h"
#include "platform/system/Text.h"
#include "sound/WavPlayer.h"

namespace korali {
namespace {

constexpr std::size_t kBufferSize = 64000;

struct Sapi4State {
  std::unique_ptr<Sapi4Engine> engine;  // none before a start
  std::unique_ptr<Sapi4Engine> next;    // the engine a test asked for
  TTSBufNotifySink bufSink;
  TTSNotifySink notifySink;
  int pendingTexts = 0;
  bool audioActive = false;
  std::string outputFile;
  bool toFile = false;
  std::string trouble;
};

Sapi4State state;
// The engine's one text buffer; on the heap, where a write past its end is caught.
const std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kBufferSize);

// A text that does not fit the buffer goes over in pieces that do, cut at a blank where
// there is one, so nothing of it is lost.
std::vector<std::string_view> piecesThatFit(std::string_view text) {
  std::vector<std::string_view> pieces;
  // A text of exactly kBufferSize is cut too, since the terminating zero needs a byte: 64000
  // characters without a blank become 63999 and 1.
  while (text.size() >= kBufferSize) {
    std::size_t cut = text.rfind(' ', kBufferSize - 1);
    // A blank at position 0 would give an empty piece and loop forever, so it counts as no blank.
    if (cut == std::string_view::npos || cut == 0) cut = kBufferSize - 1;
    pieces.push_back(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  pieces.push_back(text);
  return pieces;
}

// The piece must be shorter than kBufferSize, as piecesThatFit ensures.
void handOver(std::string_view piece) {
  std::memcpy(buffer.get(), piece.data(), piece.size());
  buffer[piece.size()] = 0;
  if (state.pendingTexts > 0) console::sleepAndPump(20);
  if (state.engine->textData(buffer.get(), piece.size() + 1, state.bufSink) != 0) sapi4Stop();
}

bool failStart(const char* whyUtf8) {
  state.trouble = platform::cp1252(whyUtf8);
  return false;
}

}  // namespace

int TTSBufNotifySink::TextDataStarted() {
  ++state.pendingTexts;
  return 0;
}

int TTSBufNotifySink::TextDataDone() {
  // Held at zero because a stop or start clears the count, and a text begun before that may still
  // report its end.
  state.pendingTexts = std::max(0, state.pendingTexts - 1);
  return 0;
}

int TTSNotifySink::AudioStart() {
  state.audioActive = true;
  return 0;
}

int TTSNotifySink::AudioStop() {
  state.audioActive = false;
  return 0;
}

bool sapi4Start(int voice, int rate, int pitch, const std::string& outputFile) {
  state.outputFile = outputFile;
  state.toFile = !outputFile.empty();
  state.trouble.clear();
  // With three modes, voice 0 becomes 1 and gives mode 0, while voice 5 is capped to 3 and gives
  // mode 2.
  if (voice == 0) voice = 1;
  // Moving out of next empties it, so an engine set by useSapi4Engine serves one start only.
  std::unique_ptr<Sapi4Engine> engine = state.next ? std::move(state.next) : makeSystemEngine();
  const std::size_t count = engine ? engine->modes().size() : 0;
  if (count == 0) return failStart("o motor de fala não pôde começar: faltam os seus dados ou as suas vozes");
  // The enumerator is stepped voice times; past its end the last mode filled stays.
  const std::size_t mode = std::min<std::size_t>(static_cast<std::size_t>(std::max(voice, 1)), count) - 1;
  if (!engine->select(mode, outputFile, outputDevice(), state.notifySink)) {
    return failStart(state.toFile ? "o arquivo da fala não pôde ser criado" : "o dispositivo de som não abriu");
  }
  if (rate != 0) engine->speedSet(rate);
  if (pitch != 0) engine->pitchSet(static_cast<std::int16_t>(pitch));
  state.engine = std::move(engine);
  state.pendingTexts = 0;
  state.audioActive = false;
  return true;
}

void sapi4Speak(const std::string& text) {
  std::string spoken(platform::trimBlanksAndControls(text));
  if (spoken.empty()) return;
  // A lone digit gets a full stop, "7" becoming "7."; "42" goes over unchanged.
  if (spoken.size() == 1 && spoken[0] >= '0' && spoken[0] <= '9') spoken += '.';
  if (!state.engine || console::keyPressed()) return;
  for (std::string_view piece : piecesThatFit(spoken)) handOver(piece);
}

bool sapi4IsSpeaking(bool textOnly) {
  if (state.engine) state.engine->pumpAudio();
  if (textOnly) return state.pendingTexts > 0;
  return state.pendingTexts > 0 || state.audioActive;
}

// The engine is reset only while audio is marked active, but both progress values are cleared
// either way.
void sapi4Stop() {
  if (state.audioActive && state.engine) {
    console::sleepAndPump(50);
    if (state.engine->audioReset() == 0) console::sleepAndPump(150);
  }
  state.audioActive = false;
  state.pendingTexts = 0;
}

void sapi4Finish() {
  // The file is completed first, while the engine that writes it still exists.
  if (state.engine && state.toFile) state.engine->flush();
  state.engine.reset();
  state.pendingTexts = 0;
  state.audioActive = false;
}

std::string sapi4Trouble() { return state.trouble; }

int pendingTexts() { return state.pendingTexts; }
bool audioActive() { return state.audioActive; }

void useSapi4Engine(std::unique_ptr<Sapi4Engine> engine) { state.next = std::move(engine); }

}  // namespace korali
