// The built-in voice's diphone synthesizer: joins recorded diphones and clips from its
// database into sound images and plays them (sound/Speaking.h). Main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace korali {

void diphoneSynthStart();  // timing defaults: word pause 100, cut 400, minimum 0
int synthInit();           // 0 ready, 1 database cannot be opened, 2 rules cannot be loaded
void synthSetTiming(int cut, int minimum, int wordPause);
void synthSpeak(const std::string& phonemes, bool noPunctuationPauses);
void synthFinish();
std::string diphoneDatabaseName();
std::string synthLettersFolder();  // the letters folder read by synthInit, with its separator  // the database name in effect (for the start failure message)

// For tools and tests. The units that synthSpeak would join for the phoneme string, in
// order, found in the database opened by synthInit; nothing is appended or played. Each
// unit is a database key as the index spells it (upper case) or a clip name, "#" for a
// noise burst, or "-" followed by the key for a key said as nothing.
std::vector<std::string> synthUnits(const std::string& phonemes, bool noPunctuationPauses);

// Sees every sound image (44-byte header and samples) just before synthSpeak plays it;
// an empty observer stops watching.
using SoundImageObserver = std::function<void(const unsigned char* image, std::size_t length)>;
void setSoundImageObserver(SoundImageObserver observer);

}  // namespace korali
