// Tries the console by hand: writes a greeting, then echoes every line read until an empty
// line. Uses only standard output and input, which the console takes over.
#include <iostream>
#include <string>

#include "console/Console.h"
#include "platform/system/Text.h"

int main() {
  korali::console::consoleStart();
  std::cout << korali::platform::cp1252("Olá! Escreva uma linha; uma linha vazia termina.") << '\n';
  std::string line;
  while (std::getline(std::cin, line) && !line.empty()) std::cout << line << '\n';
  korali::console::consoleStop();
  return 0;
}
