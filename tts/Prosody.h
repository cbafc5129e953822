// Prosody of the Portuguese front end: the prosody file (base durations, key words with
// their classes, pitch patterns, base frequency and frequency table), the split of a
// normalised text into class-tagged tokens, and a three-digit pitch pattern for each token.
// Main thread (the tables are module state).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korali::tts {

constexpr std::size_t kMaxDurations = 100;
constexpr std::size_t kMaxKeyWords = 1000;
constexpr std::size_t kMaxPitchPatterns = 300;

struct DurationEntry {
  std::string phoneme;  // at most 2 characters, case kept
  int milliseconds = 0;
};

// Shows one message and returns once the user has acknowledged it.
using MessageShower = void (*)(const std::string& text);

// Loads the file; each failure shows one message (through the console's message box unless
// another shower is given) and returns false. Entries past a table's capacity are ignored.
// A duration outside 0-5000 ms, or a base frequency or table that would give a pitch outside
// 40-600 Hz, is shown and not taken (a duration then counts as 100 ms); the load goes on.
bool loadProsody(std::string_view fileName, MessageShower show = nullptr);

std::vector<std::string> tokenizeForProsody(std::string_view text);     // "[" class "]" text
std::vector<std::string> assignPatterns(const std::vector<std::string>& tokens);  // pattern "|" text

// Read access for the timing stage.
const std::vector<DurationEntry>& durationEntries();
int baseFrequency();
const std::array<int, 10>& frequencyTable();

}  // namespace korali::tts
