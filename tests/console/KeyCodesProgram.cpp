// A helper for the terminal tests: shows the code of every key read, forever.
#include <iostream>

#include "console/Console.h"

int main() {
  korali::console::consoleStart();
  std::cout << "keys:";
  for (;;) std::cout << ' ' << static_cast<int>(korali::console::readKey());
}
