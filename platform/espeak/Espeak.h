// espeak-ng in this process: its voices, and synthesis of one text at a time on the calling
// thread, the samples (16-bit mono) and the clause events handed to the caller as they come.
// Texts are code page 1252 here and converted at this edge. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korali::platform::espeak {

struct Voice {
  std::string identifier;  // e.g. "roa/pt-BR"
  std::string name;        // e.g. "Portuguese (Brazil)"
  std::string language;    // its first language, e.g. "pt-br"
};

// Starts the engine once; later calls give the result of the first. False without its data
// (the library's message then on standard error); the program goes on.
bool start();
std::uint32_t sampleRate();  // 0 before a successful start

std::vector<Voice> voices();
bool selectVoice(const std::string& identifier);
bool setRate(int wordsPerMinute);
bool setPitch(int pitch);  // 0 ... 100, 50 the voice's own

// What synthesis hands over; returning false from either stops the text at once.
class Receiver {
 public:
  virtual ~Receiver() = default;
  virtual bool samples(const std::int16_t* data, std::size_t count) = 0;
  virtual bool clauseEnded() = 0;
};

// Synthesises the whole text before returning; false when the engine refused it.
bool synthesise(const std::string& text, Receiver& receiver);

}  // namespace korali::platform::espeak
