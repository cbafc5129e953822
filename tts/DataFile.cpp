/*
 * Splits a whole file, already read into memory, into owned copies of its lines.
 */
#include "tts/DataFile.h"

#include "platform/system/Files.h"

namespace korali::tts {

std::optional<std::vector<std::string>> readDataLines(std::string_view systemPath) {
  const auto bytes = platform::readWholeFile(systemPath);
  if (!bytes) return std::nullopt;
  std::vector<std::string> lines;
  std::string_view rest(*bytes);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // A last line without a newline still counts, while a final newline adds no empty line.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace korali::tts
