// What the SAPI 4 voice asks of a text-to-speech engine, and the two notification sinks
// through which an engine reports the progress of texts and of audio. The system's engines
// (makeSystemEngine) serve it; tests give their own. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korali {

class TTSBufNotifySink {
 public:
  int TextDataStarted();
  int TextDataDone();
  int BookMark() { return 0; }
  int WordPosition() { return 0; }
};

class TTSNotifySink {
 public:
  int AttribChanged() { return 0; }
  int AudioStart();
  int AudioStop();
  int Visual() { return 0; }
};

class Sapi4Engine {
 public:
  virtual ~Sapi4Engine() = default;
  virtual std::vector<std::string> modes() = 0;  // names, in the enumerator's order
  // Selects the mode (0-based) with its audio destination: the WAV file when outputFile is
  // not empty, else the sound device (-1 the default one). False when it cannot.
  virtual bool select(std::size_t mode, const std::string& outputFile, int device, TTSNotifySink& sink) = 0;
  virtual void speedSet(int speed) = 0;
  virtual void pitchSet(std::int16_t pitch) = 0;
  // The text and its terminating zero (length counts it); 0 when taken.
  virtual int textData(const char* data, std::size_t length, TTSBufNotifySink& sink) = 0;
  virtual int audioReset() = 0;
  virtual void pumpAudio() = 0;  // reports the audio's progress to the sink
  virtual void flush() = 0;      // completes the file destination
};

std::unique_ptr<Sapi4Engine> makeEspeakEngine();
// The system's engines: espeak-ng's on Linux, the SAPI 4 runtime's on Windows.
std::unique_ptr<Sapi4Engine> makeSystemEngine();

}  // namespace korali
