// An engine of the test's own for the SAPI 4 voice, recording what it was asked.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "sapi/Sapi4Engine.h"

namespace korali::testing {

// What the engine was asked; it starts each text and, unless told to hold it, ends it and
// sounds until the test ends the audio.
struct EngineLog {
  std::size_t mode = 99;
  std::vector<int> speeds, pitches;
  std::vector<std::string> texts;  // as handed over, with their terminating zero checked
  int resets = 0;
  std::chrono::steady_clock::time_point resetAt{};
  bool holdTexts = false;
  int failTextData = 0;
  TTSNotifySink* sink = nullptr;
};

inline EngineLog engineLog;

class FakeEngine : public Sapi4Engine {
 public:
  std::vector<std::string> modes() override { return {"Primeira", "Segunda", "Terceira"}; }
  bool select(std::size_t mode, const std::string&, int, TTSNotifySink& sink) override {
    engineLog.mode = mode;
    engineLog.sink = &sink;
    return true;
  }
  void speedSet(int speed) override { engineLog.speeds.push_back(speed); }
  void pitchSet(std::int16_t pitch) override { engineLog.pitches.push_back(pitch); }
  int textData(const char* data, std::size_t length, TTSBufNotifySink& sink) override {
    // The engine reads its one buffer of 64,000 bytes: the text and its zero fit in it.
    if (length > 64000) {
      engineLog.texts.push_back("<longer than the buffer>");
    } else {
      engineLog.texts.push_back(length > 0 && data[length - 1] == 0 ? std::string(data, length - 1) : "<no zero>");
    }
    if (engineLog.failTextData > 0) return engineLog.failTextData;
    sink.TextDataStarted();
    engineLog.sink->AudioStart();
    if (!engineLog.holdTexts) sink.TextDataDone();
    return 0;
  }
  int audioReset() override {
    ++engineLog.resets;
    engineLog.resetAt = std::chrono::steady_clock::now();
    return 0;
  }
  void pumpAudio() override {}
  void flush() override {}
};

}  // namespace korali::testing
