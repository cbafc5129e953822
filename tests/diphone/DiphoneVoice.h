// A tiny built-in voice made by the tests: diphone entries and clips whose samples are one
// byte value each, so that a sound image reads back as the list of units in it, with
// settings, drive C: and the Windows folder in a fresh temporary folder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace korali::testing {

class DiphoneVoice {
 public:
  DiphoneVoice();  // settings pointing at c:\letras and c:\difones, letter rules, no exceptions

  void entry(const std::string& key, std::size_t length);
  void entry(const std::string& key, std::vector<std::uint8_t> samples);  // a waveform, not named by runs
  void clip(const std::string& name, std::size_t length);
  void writeDatabase() const;  // DIFONES2.IND and DIFONES2.DIF from the entries so far

  // A RIFF file of the given chunks, each name followed by its length and bytes.
  static std::string riff(const std::vector<std::pair<std::string, std::string>>& chunks);
  static std::string indexRecord(const std::string& name, std::uint16_t samples, std::uint32_t position);

  // The runs of an image's samples: "KEY:count", "silence:count" or "#:count" for noise.
  std::string runs(const std::vector<std::uint8_t>& samples) const;

  TempFolder folder{"diphone"};

 private:
  std::uint8_t nextValue();
  int next_ = 1;
  std::map<std::uint8_t, std::string> names_;
  std::map<std::string, std::vector<std::uint8_t>> entries_;
};

}  // namespace korali::testing
