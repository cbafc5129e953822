// What the harnesses share: one temporary folder per fuzzing process for the files a loader
// must read, the committed data, and a split of one input into parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TempFolder.h"

namespace korali::fuzz {

inline const korali::testing::TempFolder& scratch() {
  static const korali::testing::TempFolder folder("fuzz");
  return folder;
}

// Writes the bytes to the scratch folder and returns the file's path.
inline std::string scratchFile(std::string_view name, std::string_view bytes) {
  return scratch().write(name, bytes);
}

// A file of the committed data folder, e.g. "sabiatts/portug.pro".
inline std::string committedData(std::string_view relative) {
  return std::string(KORALI_SOURCE_DIR) + "/data/" + std::string(relative);
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at every NUL byte, into at least `count` parts (missing ones are empty);
// the last part keeps any further NUL bytes.
inline std::vector<std::string_view> splitInput(std::string_view input, std::size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const auto nul = input.find('\0');
    parts.push_back(input.substr(0, nul));
    input = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  }
  parts.push_back(input);
  return parts;
}

// A property that does not hold is a finding, like a crash.
inline void check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
  }
}

}  // namespace korali::fuzz
