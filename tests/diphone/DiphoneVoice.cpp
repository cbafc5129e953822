/*
 * Builds a small synthetic voice on disk and translates played samples back into unit names. The
 * constructor lays out folders, environment variables, settings and rules; entry() collects
 * diphones in memory until writeDatabase() stores them, while clip() writes its file at once. Both
 * draw their fill byte from nextValue(), and runs() looks that byte up again to name what was
 * heard.
 */
#include "tests/diphone/DiphoneVoice.h"
#include "tests/support/Environment.h"

#include <cstdlib>
#include <filesystem>

namespace korali::testing {
namespace {

// Unit values stay clear of silence (128) and noise (88 to 167).
constexpr int kNoiseLow = 88;
constexpr int kNoiseHigh = 167;

constexpr std::size_t kNoiseBurst = 300;  // samples of one burst

// The range includes 128, so silence passes as noise too; callers have to tell the two apart.
bool isNoise(std::uint8_t b) { return b >= kNoiseLow && b <= kNoiseHigh; }

// Noise is drawn from a range that holds 128, so a burst may begin or end with what looks
// like silence; bursts are whole, so the run [begin, end) is moved until its length is.
void wholeBursts(const std::vector<std::uint8_t>& samples, std::vector<std::pair<std::string, std::size_t>>& found,
                 std::size_t& begin, std::size_t& end) {
  // A run of 298 after silence:102 lacks 2 samples, which are taken back from the silence:
  // silence:100, then 300.
  const std::size_t extra = (end - begin) % kNoiseBurst;
  if (extra == 0) return;
  std::size_t trailing = 0;
  while (trailing < extra && samples[end - 1 - trailing] == 128) ++trailing;
  // 300 noise samples followed by 100 of silence scan as one run of 400; the last 100 are given
  // back and become the next run. A run starts with a value other than 128, so it can't shrink to
  // nothing.
  if (trailing == extra) {
    end -= extra;  // silence after the burst
    return;
  }
  const std::size_t missing = kNoiseBurst - extra;
  if (found.empty() || found.back().first != "silence" || found.back().second < missing) return;
  begin -= missing;  // the burst began with 128s
  if ((found.back().second -= missing) == 0) found.pop_back();
}

// 1000 is 0x03E8, so two bytes give E8 03.
std::string littleEndian(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
  return out;
}

}  // namespace

DiphoneVoice::DiphoneVoice() {
  for (const char* sub : {"config/Korali", "c/letras", "c/difones", "windows"})
    std::filesystem::create_directories(folder.file(sub));
  testing::setEnvironment(korali::testing::kConfigHome, folder.file("config"));
  testing::setEnvironment("KORALI_DRIVE_C", folder.file("c"));
  testing::setEnvironment("KORALI_WINDOWS_DIR", folder.file("windows"));
  testing::setEnvironment("KORALI_CONSOLE", "headless");
  testing::setEnvironment("KORALI_AUDIO", "null");
  folder.write("config/Korali/Korali.ini", "[TRADUTOR]\r\ndirLetras=c:\\letras\r\nDIRDIFONES=c:\\difones\r\n");
  std::string rules;
  // Each letter maps to its own lower-case phoneme, "(A)=a|" and so on, which keeps the phonemes
  // of a test word predictable.
  for (char c = 'A'; c <= 'Z'; ++c) rules += std::string("(") + c + ")=" + static_cast<char>(c - 'A' + 'a') + "|\r\n";
  folder.write("c/difones/regras.rgr", rules);
  // Empty, but it has to exist: synthInit returns 2 without it.
  folder.write("c/difones/portug.exc", "");
  writeDatabase();
}

std::uint8_t DiphoneVoice::nextValue() {
  // Values are handed out upwards, so one jump from 88 to 168 skips the whole noise range, silence
  // included.
  if (next_ == kNoiseLow) next_ = kNoiseHigh + 1;
  if (next_ > 255) std::abort();  // more units than byte values: the fixture is too big
  return static_cast<std::uint8_t>(next_++);
}

void DiphoneVoice::entry(const std::string& key, std::size_t length) {
  const std::uint8_t value = nextValue();
  names_[value] = key;
  entries_[key] = std::vector<std::uint8_t>(length, value);
}

void DiphoneVoice::entry(const std::string& key, std::vector<std::uint8_t> samples) {
  // No byte is registered for these samples, so runs() can't name them by this key.
  entries_[key] = std::move(samples);
}

void DiphoneVoice::clip(const std::string& name, std::size_t length) {
  const std::uint8_t value = nextValue();
  names_[value] = name;
  folder.write("c/letras/" + name + ".wav",
               riff({{"fmt ", std::string("\x01\x00\x01\x00\x11\x2B\x00\x00\x11\x2B\x00\x00\x01\x00\x08\x00", 16)},
                     {"data", std::string(length, static_cast<char>(value))}}));
}

// The outer size counts "WAVE" and the chunks, not the 8 bytes before it. A 16-byte format chunk
// followed by the data puts the first sample at 12 + 24 + 8 = 44.
std::string DiphoneVoice::riff(const std::vector<std::pair<std::string, std::string>>& chunks) {
  std::string body = "WAVE";
  for (const auto& [name, bytes] : chunks) body += name + littleEndian(static_cast<std::uint32_t>(bytes.size()), 4) + bytes;
  return "RIFF" + littleEndian(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// 15 bytes: name length, name padded with zeros to 8, sample count in 2, position in 4. The length
// byte is taken before the name is cut, so names should have at most 8 characters.
std::string DiphoneVoice::indexRecord(const std::string& name, std::uint16_t samples, std::uint32_t position) {
  std::string record(1, static_cast<char>(name.size()));
  record += (name + std::string(8, '\0')).substr(0, 8);
  return record + littleEndian(samples, 2) + littleEndian(position, 4);
}

void DiphoneVoice::writeDatabase() const {
  std::string index, samples;
  for (const auto& [key, sound] : entries_) {  // std::map keeps byte order, as the index must
    // The position is the size of the sample data so far. The count has 16 bits, so an entry may
    // hold at most 65535 samples.
    index += indexRecord(key, static_cast<std::uint16_t>(sound.size()), static_cast<std::uint32_t>(samples.size()));
    samples.append(sound.begin(), sound.end());
  }
  folder.write("c/difones/DIFONES2.IND", index);
  folder.write("c/difones/DIFONES2.DIF", samples);
}

std::string DiphoneVoice::runs(const std::vector<std::uint8_t>& samples) const {
  std::vector<std::pair<std::string, std::size_t>> found;
  std::size_t i = 0;
  while (i < samples.size()) {
    const std::uint8_t b = samples[i];
    std::size_t end = i + 1;
    if (b != 128 && isNoise(b)) {
      while (end < samples.size() && isNoise(samples[end])) ++end;
      // May move i back as well as end, so the length is taken only afterwards.
      wholeBursts(samples, found, i, end);
      found.emplace_back("#", end - i);
    } else {
      while (end < samples.size() && samples[end] == b) ++end;
      const auto name = names_.find(b);
      found.emplace_back(b == 128 ? "silence" : name == names_.end() ? "?" : name->second, end - i);
    }
    i = end;
  }
  std::string out;
  for (const auto& [unit, count] : found) out += (out.empty() ? "" : " ") + unit + ":" + std::to_string(count);
  return out;
}

}  // namespace korali::testing
