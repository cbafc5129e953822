// Tries the console by hand: writes a greeting, then echoes every line read until an empty
// line. Uses only standard output and input, which the console takes over.
#include <iostream>
#include <string>

#include "console/Console.h"
#include "platform/system/Text.h"
#include "tools/CommandLine.h"

namespace {

const korali::ProgramHelp kHelp{
    "korali-echo",
    "",
    "Experimenta o console falante: escreve uma saudação e repete cada linha digitada,\n"
    "até uma linha vazia.\n",
    "",
    {korali::kConsoleEnvironment, korali::kSettingsEnvironment},
    ""};

}  // namespace

int main(int argc, char** argv) {
  const korali::CommandLine commandLine = korali::parseCommandLine(argc, argv, kHelp);
  if (!commandLine.operands.empty()) korali::usageError(kHelp, "argumento inesperado: " + commandLine.operands.front());
  korali::console::consoleStart();
  std::cout << korali::platform::cp1252("Olá! Escreva uma linha; uma linha vazia termina.") << '\n';
  std::string line;
  while (std::getline(std::cin, line) && !line.empty()) std::cout << line << '\n';
  korali::console::consoleStop();
  return 0;
}
