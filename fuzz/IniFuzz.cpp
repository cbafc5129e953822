// The INI reader and writer: input = file NUL section NUL key NUL value. A write keeps every
// other key as it read before, a refused write leaves the file alone, and a written value
// reads back (one line, blanks at both ends removed).
#include <utility>

#include "fuzz/FuzzSupport.h"
#include "platform/system/Text.h"
#include "settings/ProfileFile.h"

namespace {

using korali::fuzz::check;
constexpr std::size_t kBuffer = 1 << 20;
constexpr std::size_t kMostProbes = 64;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Section and key names the file seems to hold, found loosely: they are only probes.
std::vector<std::pair<std::string, std::string>> probes(std::string_view file) {
  std::vector<std::pair<std::string, std::string>> found;
  std::string section;
  while (!file.empty() && found.size() < kMostProbes) {
    const auto end = file.find_first_of("\r\n");
    const std::string_view line = trimmed(file.substr(0, end));
    if (line.starts_with('[') && line.find(']') != std::string_view::npos) {
      section = trimmed(line.substr(1, line.find(']') - 1));
    } else if (const auto eq = line.find('='); eq != std::string_view::npos) {
      found.emplace_back(section, trimmed(line.substr(0, eq)));
    }
    file = end == std::string_view::npos ? std::string_view() : file.substr(end + 1);
  }
  return found;
}

std::string read(const std::string& section, const std::string& key, const std::string& path) {
  std::string out;
  korali::getPrivateProfileString(section, key, "\x01missing", out, kBuffer, path);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = korali::fuzz::splitInput(korali::fuzz::asText(data, size), 4);
  const std::string section(parts[1]), key(parts[2]), value(parts[3]);
  const std::string path = korali::fuzz::scratchFile("Korali.ini", parts[0]);
  const auto others = probes(parts[0]);
  std::vector<std::string> before;
  for (const auto& [s, k] : others) before.push_back(read(s, k, path));

  const bool written = korali::writePrivateProfileString(section, key, value, path);
  if (!written) {
    check(korali::testing::readFileAt(path) == parts[0], "a refused write leaves the file alone");
    return 0;
  }
  const std::string_view line = std::string_view(value).substr(0, value.find_first_of("\r\n"));
  check(read(section, key, path) == trimmed(line), "the written value reads back");
  for (std::size_t i = 0; i < others.size(); ++i) {
    const bool same = korali::platform::equalsIgnoringCase(trimmed(others[i].first), trimmed(section)) &&
                      korali::platform::equalsIgnoringCase(trimmed(others[i].second), trimmed(key));
    if (!same) check(read(others[i].first, others[i].second, path) == before[i], "every other key is kept");
  }
  return 0;
}
