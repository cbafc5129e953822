// The diphone voice database: phonemes, diphones cut between phoneme middles, their samples
// and pitch marks. One file, checked whole before use; the builder writes it. Not shared
// between threads: a loaded database reads samples when they are first asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korali::synth {

inline constexpr std::size_t kMaxPhonemeName = 7;
inline constexpr std::size_t kMaxPhonemes = 255;

struct Phoneme {
  std::string name;
  bool voiced = false;
};

// Positions are sample indices inside the diphone's own samples: `start` is the middle of
// the first phoneme, `boundary` the change of phoneme, `stop` the middle of the second; the
// samples before `start` and after `stop` are context for the windows.
struct Diphone {
  uint16_t left = 0, right = 0;
  uint32_t sampleOffset = 0, sampleCount = 0;
  uint32_t start = 0, boundary = 0, stop = 0;
  uint32_t markOffset = 0, markCount = 0;
};

struct VoiceDatabase {
  uint32_t sampleRate = 16000;
  uint32_t period = 0;  // the pitch period the voice was recorded at, in samples
  std::string info;     // lines of text describing the voice
  std::vector<Phoneme> phonemes;
  std::vector<Diphone> diphones;
  std::vector<uint32_t> marks;  // pitch marks of every diphone, ascending within each
  std::vector<int16_t> samples;  // of a database made in memory (a builder's, a test's)

  // A loaded database leaves its samples in the file and reads a diphone's when they are
  // first asked for: a text needs a few of its diphones. A diphone whose samples can no
  // longer be read (the file changed) is silent.
  class SampleFile;
  std::shared_ptr<SampleFile> file;  // null for a database made in memory

  std::span<const int16_t> samplesOf(const Diphone& d) const;
  uint64_t sampleCount() const;

  // Built by loadDatabase/index(): diphone of each phoneme pair, -1 when absent.
  std::vector<int32_t> pairIndex;

  int phonemeIndex(std::string_view name) const;
  const Diphone* find(int left, int right) const;
  void index();
};

enum class LoadResult { ok, cannotOpen, badFormat };

// Reads and checks a database file; on failure `why` says what is wrong and `out` is empty.
LoadResult loadDatabase(const std::string& path, VoiceDatabase& out, std::string& why);
// Writes the database; false when the file cannot be written.
bool saveDatabase(const std::string& path, const VoiceDatabase& db);

}  // namespace korali::synth
