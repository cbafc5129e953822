// korali-say: speaks its arguments (joined by blanks), or else each line of standard input,
// through the built-in voice exactly as speakText does. Text may be UTF-8 or code page 1252.
#include <cstdio>
#include <string>

#include "platform/system/Text.h"
#include "speech/Modules.h"
#include "speech/SpeechOut.h"

namespace {

std::string asCp1252(const std::string& text) {
  return korali::platform::utf8ToCp1252Exact(text).value_or(text);
}

// Standard input of the process itself: the program's streams belong to the console.
bool readInputLine(std::string& line) {
  line.clear();
  char chunk[512];
  while (std::fgets(chunk, sizeof chunk, stdin) != nullptr) {
    line += chunk;
    if (line.back() == '\n') break;
  }
  if (line.empty()) return false;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  korali::startModules();
  korali::speechStart(0, "");
  if (argc > 1) {
    std::string text = argv[1];
    for (int i = 2; i < argc; ++i) text += std::string(" ") + argv[i];
    korali::speakText(asCp1252(text));
  } else {
    for (std::string line; readInputLine(line);) korali::speakText(asCp1252(line));
  }
  korali::speechFinish();
  korali::stopModules();
  return 0;
}
