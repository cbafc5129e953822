// Reading the front end's text data files (code page 1252, ";" comments handled by each
// loader). Main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korali::tts {

// The file's lines without their line ends (LF or CR LF); nothing when the file cannot be
// opened or read (a missing file, a folder, no read permission).
std::optional<std::vector<std::string>> readDataLines(std::string_view systemPath);

}  // namespace korali::tts
