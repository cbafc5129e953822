// The built-in voice's letter-to-sound rules engine: rule and exception files turn
// Portuguese text into phoneme strings with stress marks and spelled words. Main thread.
#pragma once

#include <string>

namespace korali {

void letterToSoundStart();  // empties the rule buckets and the exception count
// Paths are system paths ("c:\lumira\som\difones\regras.rgr" or a host path).
bool loadRuleFile(const std::string& path);
bool loadExceptionFile(const std::string& path);
void freeRules();
std::string textToPhonemes(const std::string& text);

}  // namespace korali
