// korali-say: speaks its arguments (joined by blanks), or else each line of standard input,
// through the built-in voice exactly as speakText does. Text may be UTF-8 or code page 1252.
// Standard input is read whole before the console starts: a console that takes its keys
// from standard input would otherwise see the lines as key presses, which stop speech.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/system/Text.h"
#include "speech/Modules.h"
#include "speech/SpeechOut.h"

namespace {

std::string asCp1252(const std::string& text) {
  return korali::platform::utf8ToCp1252Exact(text).value_or(text);
}

std::vector<std::string> textsToSay(int argc, char** argv) {
  std::vector<std::string> texts;
  if (argc > 1) {
    std::string text = argv[1];
    for (int i = 2; i < argc; ++i) text += std::string(" ") + argv[i];
    texts.push_back(asCp1252(text));
    return texts;
  }
  std::string line;
  for (int c; (c = std::getchar()) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    texts.push_back(asCp1252(line));
    line.clear();
  }
  if (!line.empty()) texts.push_back(asCp1252(line));
  return texts;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> texts = textsToSay(argc, argv);
  korali::startModules();
  korali::speechStart(0, "");
  for (const std::string& text : texts) korali::speakText(text);
  korali::speechFinish();
  korali::stopModules();
  return 0;
}
