// SAPI 5 voices as speech servers: the voices of the system's speech service, which speaks
// them on its own, in the background. Two instances (the 5.1 and 5.4 classes) behave alike;
// only their class identifiers differ. Main thread.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace korali {

struct Sapi5Instance {
  const char* voiceClass;       // SpVoice
  const char* fileStreamClass;  // SpFileStream
};

inline constexpr Sapi5Instance kSapi51{"{96749377-3391-11D2-9EE3-00C04F797396}",
                                       "{947812B3-2AE1-4644-BA86-9E90DED7EC91}"};
inline constexpr Sapi5Instance kSapi54{"{D941651C-44E6-4C17-BADF-C36826FC3424}",
                                       "{3346EF73-0E05-4907-81AC-1F3547DA6FFE}"};

// voice is 1-based among the installed voices, Brazilian Portuguese ones first; rate is
// SAPI 5's -10 ... 10; pitch is not used. A start with an output file fails: the speech
// service cannot write one.
bool sapi5Start(const Sapi5Instance& instance, int voice, int rate, int pitch, const std::string& outputFile);
void sapi5Speak(const Sapi5Instance& instance, const std::string& text);
bool sapi5IsSpeaking(const Sapi5Instance& instance);
bool sapi5Stop(const Sapi5Instance& instance);  // true only when the service failed
void sapi5Finish(const Sapi5Instance& instance);

// Why the voice cannot be heard, in Portuguese (code page 1252), for the user: after a
// failed start, why it did not start; after a start, why it stopped being heard (the
// service went away, stopped answering, took a text and never ended it, or kept a text
// waiting for its turn too long). Empty while all is well; cleared by the next start.
std::string sapi5Trouble(const Sapi5Instance& instance);

// The voice chosen by the last start, for tests: its position (1 for the service's own
// Brazilian Portuguese voice), its name when it was chosen from the list, and the rate sent.
struct Sapi5Choice {
  int voice = 0;
  std::string name;
  int serviceRate = 0;
};
Sapi5Choice sapi5Choice(const Sapi5Instance& instance);

// The installed voices in their numbered order (listing them when that was not done yet),
// for tests and the voice menus of other programs. Empty before a start.
struct Sapi5VoiceEntry {
  std::string name;
  std::string language;
};
std::vector<Sapi5VoiceEntry> sapi5Voices();

// When the service last reported a text begun and a text cancelled, for benchmarks.
struct Sapi5Events {
  std::chrono::steady_clock::time_point begun{}, cancelled{};
};
Sapi5Events sapi5LastEvents();

}  // namespace korali
