/*
 * Builds a small voice on disk in which each clip and diphone is one byte value repeated, and
 * turns queued sound back into unit names through those values. addClip and addDiphone take a
 * fresh value and note its name in names_, which heard looks up later. Clips go to disk at once,
 * while diphones stay in memory until writeDatabase writes them all, so they have to be added
 * before it. The free functions read the recorded sound and the screen, and a guard types a key
 * when the first buffer appears.
 */
#include "tests/speech/VoiceFixture.h"
#include "tests/support/Environment.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "console/ConsoleTesting.h"
#include "platform/audio/AudioTesting.h"
#include "platform/messages/MessageQueue.h"
#include "sound/WavPlayer.h"

namespace korali::testing {
namespace {

namespace fs = std::filesystem;

// Clip and diphone values stay clear of silence, the click (128 to 187) and noise (88 to 167).
constexpr int kLowestReserved = 88;
constexpr int kHighestReserved = 187;

// No name is longer than eight characters, underscore included, so long words are cut, as in
// "_quatorz".
const char* const kNumberWords[] = {
    "_zero",    "_um",      "_dois",    "_tres",    "_quatro",  "_cinco",   "_seis",    "_sete",
    "_oito",    "_nove",    "_dez",     "_onze",    "_doze",    "_treze",   "_quatorz", "_quinze",
    "_dezesse", "_dezeset", "_dezoito", "_dezenov", "_vinte",   "_trinta",  "_quarent", "_cinquen",
    "_sessent", "_setenta", "_oitenta", "_noventa", "_cem",     "_cento",   "_duzento", "_trezent",
    "_quatroc", "_quinhen", "_seiscen", "_setecen", "_oitocen", "_novecen", "_mil",     "_milhao",
    "_milhoes", "_bilhao",  "_bilhoes", "_trilhao", "_trilhoe", "_e",       "_uma",     "_duas"};

// Character clips by code: digits, the symbols the tests use, w, b and the form feed.
const int kCharacterClips[] = {48, 49, 50, 51, 52, 53, 54, 55, 56,  57, 42, 45,
                               46, 44, 58, 47, 59, 40, 41, 35, 119, 87, 98, 12};

// Binary mode matters on Windows: the tenth unit's samples are all byte 10, a line feed, which
// text mode would write as two bytes.
void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool isSilence(std::uint8_t b) { return b == 128; }
// The range includes silence (128), so heard asks isSilence as well before it takes a byte for a
// click or noise.
bool isReserved(std::uint8_t b) { return b >= kLowestReserved && b <= kHighestReserved; }

}  // namespace

VoiceFixture::VoiceFixture() : folder_("speech"), root_(folder_.path().string()) {
  // With drive C: at root/c, c/letras and c/difones are the folders voiceSettings names as
  // c:\letras and c:\difones.
  for (const char* folder : {"config/Korali", "c/letras", "c/difones", "windows"})
    fs::create_directories(fs::path(root_) / folder);
  testing::setEnvironment(korali::testing::kConfigHome, root_ + "/config");
  testing::setEnvironment("KORALI_DRIVE_C", root_ + "/c");
  testing::setEnvironment("KORALI_WINDOWS_DIR", root_ + "/windows");
  testing::setEnvironment("KORALI_CONSOLE", "headless");
  testing::setEnvironment("KORALI_AUDIO", "null");
}

void VoiceFixture::writeSettings(const std::string& text) { folder_.write("config/Korali/Korali.ini", text); }

std::string VoiceFixture::settingsText() const { return folder_.read("config/Korali/Korali.ini"); }

std::string VoiceFixture::voiceSettings() {
  // The closing line end lets a caller append more settings, which then start on a line of their
  // own.
  return "[TRADUTOR]\r\ndirLetras=c:\\letras\r\nDIRDIFONES=c:\\difones\r\nDIRLETRAS=c:\\letras\r\n";
}

std::uint8_t VoiceFixture::nextValue() {
  // Values run from 1 to 87 and then from 188 to 255, which makes 155 units. writeVoice uses 75 of
  // them for clips, leaving 80 for diphones in a new fixture. The counter is an int, so it can
  // reach 256 and be caught below instead of wrapping to 0.
  if (nextValue_ == kLowestReserved) nextValue_ = kHighestReserved + 1;
  if (nextValue_ > 255) std::abort();  // more units than byte values: the fixture is too big
  return static_cast<std::uint8_t>(nextValue_++);
}

void VoiceFixture::addClip(const std::string& name, std::size_t length, const std::string& folder) {
  const std::uint8_t value = nextValue();
  names_[value] = name;
  std::vector<std::uint8_t> samples(length, value);
  clips_[name] = samples;
  // The samples follow a 44-byte header. At 8 bits and one channel a sample is one byte, so length
  // counts both samples and bytes.
  std::vector<std::uint8_t> image(44);
  buildWaveHeader(image.data(), static_cast<std::uint32_t>(length), 11025, 8, 1);
  image.insert(image.end(), samples.begin(), samples.end());
  fs::create_directories(fs::path(root_) / "c" / folder);
  writeBytes(fs::path(root_) / "c" / folder / (name + ".wav"), image);
}

void VoiceFixture::addDiphone(const std::string& key, std::size_t length) {
  if (key.size() > 8 || length > 0xFFFF) std::abort();  // an index record holds neither
  const std::uint8_t value = nextValue();
  names_[value] = key;
  diphones_[key] = std::vector<std::uint8_t>(length, value);
}

std::vector<std::uint8_t> VoiceFixture::clipSamples(const std::string& name) const { return clips_.at(name); }

std::vector<std::uint8_t> VoiceFixture::diphoneSamples(const std::string& key) const {
  return diphones_.at(key);
}

void VoiceFixture::writeVoice(const std::vector<std::string>& diphones) {
  for (const char* word : kNumberWords) addClip(word);
  for (int code : kCharacterClips) addClip("_" + std::to_string(code));
  for (const char* named : {"_unknown", "_MENOS", "_FON9"}) addClip(named);
  for (const std::string& key : diphones) addDiphone(key);
  // Comes after the last addDiphone, because it writes only what diphones_ holds by then.
  writeDatabase();
  std::ostringstream rules;
  rules << "; each letter says itself\r\n";
  // The line for A is "(A)=a|".
  for (char c = 'A'; c <= 'Z'; ++c) rules << '(' << c << ")=" << static_cast<char>(c - 'A' + 'a') << "|\r\n";
  folder_.write("c/difones/regras.rgr", rules.str());
  folder_.write("c/difones/portug.exc", "");
}

// Index records (name length, 8 name bytes, sample count, position) sorted by name.
void VoiceFixture::writeDatabase() const {
  std::vector<std::uint8_t> index, samples;
  // The map hands out its keys in byte order, which is what sorts the index. A sound's position is
  // the size of samples before it is added.
  for (const auto& [key, sound] : diphones_) {
    const std::uint32_t position = static_cast<std::uint32_t>(samples.size());
    const auto count = static_cast<std::uint16_t>(sound.size());
    // Key "ba" with 300 samples at position 600 gives 2, then 'b' 'a' and six zeros, then 2C 01
    // (300, low byte first), then 58 02 00 00 (600): 1 + 8 + 2 + 4 = 15 bytes.
    std::uint8_t record[15] = {static_cast<std::uint8_t>(key.size())};
    key.copy(reinterpret_cast<char*>(record + 1), 8);
    record[9] = count & 0xFF, record[10] = count >> 8;
    for (int i = 0; i < 4; ++i) record[11 + i] = static_cast<std::uint8_t>(position >> (8 * i));
    index.insert(index.end(), record, record + 15);
    samples.insert(samples.end(), sound.begin(), sound.end());
  }
  writeBytes(fs::path(root_) / "c/difones/DIFONES2.IND", index);
  writeBytes(fs::path(root_) / "c/difones/DIFONES2.DIF", samples);
}

std::vector<std::string> VoiceFixture::heard(const std::vector<std::vector<std::uint8_t>>& buffers) const {
  std::vector<std::uint8_t> samples;
  std::vector<std::size_t> ends;  // where each buffer ends in samples
  for (const auto& buffer : buffers) {
    samples.insert(samples.end(), buffer.begin(), buffer.end());
    ends.push_back(samples.size());
  }
  std::vector<std::string> units;
  std::size_t i = 0;
  while (i < samples.size()) {
    const std::uint8_t b = samples[i];
    std::size_t end = i + 1;
    if (isReserved(b) && !isSilence(b)) {
      // The first end greater than i belongs to the buffer holding sample i. With buffers of 200
      // and 300 samples the ends are 200 and 500, and i = 200, the first sample of the second
      // buffer, gives 500. There is always such an end, as i is less than the last one.
      const std::size_t bufferEnd = *std::upper_bound(ends.begin(), ends.end(), i);
      bool belowSilence = false;
      // The burst runs on through silence up to the buffer's end or the first unit byte, so a wave
      // crossing 128 is not split. A click stays at 128 or above, so a single lower sample makes
      // the burst noise.
      for (end = i; end < bufferEnd && isReserved(samples[end]); ++end) belowSilence |= samples[end] < 128;
      units.push_back(belowSilence ? "#" : "click");
    } else if (!isSilence(b)) {
      while (end < samples.size() && samples[end] == b) ++end;
      const auto name = names_.find(b);
      units.push_back(name == names_.end() ? "?" : name->second);
    }
    i = end;
  }
  return units;
}

std::vector<std::vector<std::uint8_t>> queuedBuffers() {
  std::vector<std::vector<std::uint8_t>> buffers;
  for (auto& event : platform::testing::audioEvents(platform::testing::AudioCall::Buffer))
    buffers.push_back(std::move(event.bytes));
  return buffers;
}

std::vector<std::uint8_t> queuedSamples() {
  std::vector<std::uint8_t> samples;
  for (const auto& buffer : queuedBuffers()) samples.insert(samples.end(), buffer.begin(), buffer.end());
  return samples;
}

void pressKey(char key) { console::testing::typeKeys(std::string(1, key)); }

std::string screenRow(int row) {
  std::string text = console::testing::screenRow(row);
  // For a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The message queue asks its event source for news at every peek: the moment to look
// whether the first buffer went out.
namespace {

// The event source's functions take no object, so their state lives here and is shared by every
// guard.
bool keyTyped = false;
std::mutex wakeMutex;
std::condition_variable woken;
bool wakeSignal = false;

void pollForFirstBuffer() {
  // After the first key the flag ends each later poll at once, so a guard types one key only.
  if (keyTyped || platform::testing::audioEvents(platform::testing::AudioCall::Buffer).empty()) return;
  keyTyped = true;
  pressKey('x');
}

void waitForWake(int timeoutMs) {
  std::unique_lock lock(wakeMutex);
  // The condition is tested before sleeping, so a wake that came before the wait is not lost.
  // Clearing the signal afterwards makes it serve one wait.
  woken.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return wakeSignal; });
  wakeSignal = false;
}

void wake() {
  {
    std::lock_guard lock(wakeMutex);
    wakeSignal = true;
  }
  woken.notify_all();
}

constexpr platform::EventSource kFirstBufferWatch{pollForFirstBuffer, waitForWake, wake};

}  // namespace

KeyAfterFirstBuffer::KeyAfterFirstBuffer() {
  // The flag outlives the guard before this one. A buffer already in the recording counts as the
  // first, so restart the recording before making a guard.
  keyTyped = false;
  platform::setEventSource(&kFirstBufferWatch);
}

KeyAfterFirstBuffer::~KeyAfterFirstBuffer() { platform::setEventSource(nullptr); }

std::vector<std::uint8_t> capturedSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string file(std::istreambuf_iterator<char>(in), {});
  // The search starts after "RIFF", the size and "WAVE", 12 bytes in all. The samples begin 8
  // bytes after the match, past "data" and its size, and run to the end of the file. A missing
  // file reads as empty and gives no samples.
  const std::size_t data = file.find("data", 12);
  if (data == std::string::npos || file.size() < data + 8) return {};
  return std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(data + 8), file.end());
}

}  // namespace korali::testing
