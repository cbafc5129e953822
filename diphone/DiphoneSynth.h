// The built-in voice's diphone synthesizer: joins recorded diphones and clips from its
// database into sound images and plays them through the speech front door. Main thread.
#pragma once

#include <string>

namespace korali {

void diphoneSynthStart();  // timing defaults: word pause 100, cut 400, minimum 0
int synthInit();           // 0 ready, 1 database cannot be opened, 2 rules cannot be loaded
void synthSetTiming(int cut, int minimum, int wordPause);
void synthSpeak(const std::string& phonemes, bool noPunctuationPauses);
void synthFinish();
std::string diphoneDatabaseName();  // the database name in effect (for the start failure message)

}  // namespace korali
