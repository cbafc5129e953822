/*
 * Forwards key reads and timed key waits to the console, adding a line break after Enter.
 */
#include "app/AnswerKeys.h"

#include <iostream>

#include "console/Console.h"

namespace korali {

std::uint8_t readAnswerKey() {
  const std::uint8_t key = console::readKey();
  if (key == 13) std::cout << "\r\n" << std::flush;
  return key;
}

bool answerKeyWithin(std::uint16_t ms) { return console::keyWithin(ms); }

}  // namespace korali
