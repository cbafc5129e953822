#include "diphone/DiphoneDatabase.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/system/Text.h"
#include "settings/ConfigStore.h"
#include "settings/ProfileFile.h"
#include "sound/Speaking.h"
#include "sound/WavPlayer.h"

namespace korali::diphone {
namespace {

constexpr std::size_t kBufferSize = 64000;
constexpr std::size_t kHeaderSize = 44;
constexpr std::size_t kRoom = kBufferSize - kHeaderSize;  // the most one image holds
constexpr std::uint32_t kSampleRate = 11025;
constexpr std::size_t kFolderBuffer = 80;
constexpr std::size_t kNameLength = 8;
constexpr std::size_t kKeyLength = 12;
constexpr std::size_t kRecordSize = 15;
constexpr unsigned char kSilence = 128;
constexpr std::size_t kNoiseLength = 300;
constexpr std::size_t kCrossingBefore = 110;  // 10 ms: a whole pitch period of the voice
constexpr std::size_t kCrossingAfter = 22;

struct DiphoneIndexEntry {
  std::string name;
  std::uint16_t samples = 0;
  std::uint32_t position = 0;
};

std::string name;
std::string letters;
std::string diphones;
std::vector<DiphoneIndexEntry> index;
std::shared_ptr<const std::string> sampleFile;  // the whole sample file, read when it is opened
bool databaseOpen = false;
int cut = 400;
int minimum = 0;
bool probing = false;
std::vector<unsigned char> buffer;
// Where the next sample goes; equal to kHeaderSize when nothing is waiting to be played.
std::size_t writeOffset = kHeaderSize;
std::function<void(const unsigned char*, std::size_t)> imageObserver;

std::string withSeparator(std::string folder) {
  if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += '\\';
  return folder;
}

// A folder setting of the synthesizer, read straight from the settings file.
std::string readFolder(const char* key, const char* defaultValue) {
  std::string value;
  getPrivateProfileString("TRADUTOR", key, defaultValue, value, kFolderBuffer, configFilePath());
  return value;
}

bool loadIndex(const std::string& path) {
  std::ifstream file(platform::hostPath(path), std::ios::binary);
  if (!file) return false;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  index.clear();
  index.reserve(bytes.size() / kRecordSize);
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    const unsigned char* record = &bytes[at];
    DiphoneIndexEntry entry;
    std::size_t length = std::min<std::size_t>(record[0], kNameLength);  // a longer length is damage
    entry.name.assign(reinterpret_cast<const char*>(record + 1), length);
    entry.samples = platform::readLe16(record + 9);
    entry.position = platform::readLe32(record + 11);
    index.push_back(std::move(entry));
  }
  return true;
}

// A binary search, so the index must be sorted by name in byte order; loadIndex keeps the file's
// order and does not sort. A key of 9 to 12 characters matches nothing, since stored names have at
// most 8.
const DiphoneIndexEntry* findEntry(std::string_view key) {
  auto it = std::lower_bound(index.begin(), index.end(), key,
                             [](const DiphoneIndexEntry& e, std::string_view k) { return std::string_view(e.name) < k; });
  return it != index.end() && it->name == key ? &*it : nullptr;
}

void appendBytes(const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    std::size_t piece = std::min(count, kRoom);
    ensureRoom(piece);
    std::memcpy(&buffer[writeOffset], bytes, piece);
    writeOffset += piece;
    bytes += piece;
    count -= piece;
  }
}

// A fixed seed: the same text gives the same sound, run after run.
std::minstd_rand& noiseSource() {
  static std::minstd_rand source;
  return source;
}

}  // namespace

void setDatabaseName(const std::string& value) { name = value.substr(0, kNameLength); }
std::string databaseName() { return name; }
std::string lettersFolder() { return letters; }
std::string diphoneFolder() { return diphones; }

void setShortening(int newCut, int newMinimum) {
  cut = newCut;
  minimum = newMinimum;
}

void setProbing(bool on) { probing = on; }

std::string databaseKey(const std::string& key) {
  std::string k = key.substr(0, kKeyLength);
  for (char& c : k) c = platform::foldCase(c);
  return k;
}

// The folders are only checked, never made current: the process's current directory is
// shared with everything else and ends as it began anyway.
bool openDatabase() {
  closeDatabase();
  // Without the key the clips are those of the installed data, like the named clips'
  // DIRLETRAS: a missing or deleted settings file must not silence the voice.
  letters = readFolder("dirLetras", "c:\\lumira\\som\\letras");
  if (!platform::directoryExists(letters)) return false;
  letters = withSeparator(letters);
  diphones = readFolder("DIRDIFONES", "c:\\lumira\\som\\difones");
  if (!platform::directoryExists(diphones)) return false;
  diphones = withSeparator(diphones);
  if (!loadIndex(diphones + name + ".IND")) return false;
  sampleFile = platform::readKeptFile(diphones + name + ".DIF");
  if (!sampleFile) return false;
  databaseOpen = true;
  return true;
}

void closeDatabase() {
  index.clear();
  index.shrink_to_fit();
  sampleFile.reset();
  databaseOpen = false;
}

void allocateBuffer() {
  buffer.assign(kBufferSize, kSilence);
  writeOffset = kHeaderSize;
}

void releaseBuffer() {
  buffer.clear();
  buffer.shrink_to_fit();
  writeOffset = kHeaderSize;
}

bool bufferAllocated() { return !buffer.empty(); }
void emptyBuffer() { writeOffset = kHeaderSize; }

bool appendDiphone(const std::string& key, int mode, double factor) {
  if (!databaseOpen) return false;
  const std::string k = databaseKey(key);
  const DiphoneIndexEntry* entry = findEntry(k);
  if (!entry) return false;
  long kept = entry->samples;
  if (mode < 2 && k.size() > 2) {
    kept = std::min<long>(std::max<long>(kept - cut, minimum), entry->samples);
  }
  // A hair above the product, so that 0.7 of 700 is 490 and not 489.99...
  long count = std::max(0L, static_cast<long>(static_cast<double>(kept) * factor + 1e-9));
  if (probing) return true;
  // Samples an index places past the end of the sample file do not exist; they are left out.
  const std::size_t size = sampleFile->size();
  const std::size_t inFile = entry->position < size ? size - entry->position : 0;
  const std::size_t available = std::min<std::size_t>(entry->samples, inFile);
  std::size_t wanted = std::min(static_cast<std::size_t>(count), available);
  const auto* samples = reinterpret_cast<const unsigned char*>(sampleFile->data()) + (inFile > 0 ? entry->position : 0);
  const std::size_t readable = std::min(available, wanted + kCrossingAfter);
  if (wanted < readable) wanted = cutAtCrossing(samples, wanted, readable);
  if (wanted > 0) appendBytes(samples, wanted);
  return true;
}

// Each end is a length, so samples[end - 1] is the last sample kept, and its distance from 128 is
// what counts. Equal distances go to the end nearest count and, of two equally near, to the
// shorter one. For count 540 with 562 available, ends 430 to 562 are tried. count must not exceed
// available.
std::size_t cutAtCrossing(const unsigned char* samples, std::size_t count, std::size_t available) {
  if (count == 0) return 0;
  const auto distance = [&](std::size_t end) { return std::abs(static_cast<int>(samples[end - 1]) - kSilence); };
  std::size_t best = count;
  const std::size_t first = count > kCrossingBefore ? count - kCrossingBefore : 1;
  const std::size_t last = std::min(available, count + kCrossingAfter);
  for (std::size_t end = first; end <= last; ++end) {
    const std::size_t away = end > count ? end - count : count - end;
    const std::size_t bestAway = best > count ? best - count : count - best;
    if (distance(end) < distance(best) || (distance(end) == distance(best) && away < bestAway)) best = end;
  }
  return best;
}

// The clip is read whole and kept while it stays as it was: a spelled text joins the same few
// clips over and over. Its data chunk is cut to the bytes there are.
bool appendClip(const std::string& clipName) {
  if (!databaseOpen) return false;
  const std::shared_ptr<const std::string> file = platform::readKeptFile(letters + clipName + ".wav");
  if (!file) return false;
  platform::WaveBytes bytes{reinterpret_cast<const std::uint8_t*>(file->data()), file->size()};
  const std::optional<platform::WaveHeader> header = platform::readWaveHeader(bytes);
  const std::size_t length = header ? std::min<std::size_t>(header->dataLength, bytes.left) : 0;
  if (length == 0) return false;
  if (!probing) appendBytes(bytes.at, length);
  return true;
}

// Every sample asked for: laid down in whole blocks of 100, a word pause of 150 would sound
// as one of 100, and the pause is the voice's cue for a word boundary.
void appendSilence(int samples) {
  if (probing || samples <= 0) return;
  for (std::size_t left = static_cast<std::size_t>(samples); left > 0;) {
    const std::size_t piece = std::min(left, kRoom);
    ensureRoom(piece);
    std::memset(&buffer[writeOffset], kSilence, piece);
    writeOffset += piece;
    left -= piece;
  }
}

void appendNoise() {
  if (probing) return;
  ensureRoom(kNoiseLength);
  // Levels run from 88 to 167, and the 300 samples last about 27 ms.
  std::uniform_int_distribution<int> level(kSilence - 40, kSilence + 39);
  for (std::size_t i = 0; i < kNoiseLength; ++i) buffer[writeOffset++] = static_cast<unsigned char>(level(noiseSource()));
}

void ensureRoom(std::size_t samples) {
  if (writeOffset + samples < kBufferSize) return;
  flushBuffer();
  waitWhileSpeaking();
}

void flushBuffer() {
  if (probing || writeOffset == kHeaderSize) return;
  // The header can only be written now, when the number of samples is known; the observer then
  // sees the image just as it is played.
  buildWaveHeader(buffer.data(), static_cast<std::uint32_t>(writeOffset - kHeaderSize), kSampleRate, 8, 1);
  if (imageObserver) imageObserver(buffer.data(), writeOffset);
  playWaveImage(buffer.data());
  writeOffset = kHeaderSize;
}

void setImageObserver(std::function<void(const unsigned char*, std::size_t)> observer) {
  imageObserver = std::move(observer);
}

}  // namespace korali::diphone
