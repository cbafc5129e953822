// The keys the detector reads while it waits after a network: in a file of their own, so that
// tests of the report can type them. Main thread.
#pragma once

#include <cstdint>

namespace korali {

// The next key (console::readKey); Enter ends the line on the screen, as a line read does.
std::uint8_t readAnswerKey();

// Whether a key comes within ms (console::keyWithin); the key stays queued.
bool answerKeyWithin(std::uint16_t ms);

}  // namespace korali
