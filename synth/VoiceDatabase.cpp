/*
 * Loads a voice file and answers lookups in it. loadDatabase opens and measures the file, parse
 * checks the header and tables and hands the open file to a SampleFile, and samplesOf later reads
 * a diphone's samples when they are first asked for. index builds the pair table that find needs.
 * saveDatabase writes the layout parse reads, field by field in the same order, with the samples
 * taken from memory.
 */
#include "synth/VoiceDatabase.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

namespace korali::synth {

// Owns the open file and closes it with itself; copying is deleted because two owners would close
// one handle twice. What samples has read stays in a map, whose entries do not move when others
// are added, so its spans hold as long as the object does. A call may change the map and the file
// position, so two threads must not make it at once.
class VoiceDatabase::SampleFile {
 public:
  SampleFile(std::FILE* file, uint64_t start, uint64_t count) : file_(file), start_(start), count_(count) {}
  ~SampleFile() { std::fclose(file_); }
  SampleFile(const SampleFile&) = delete;
  SampleFile& operator=(const SampleFile&) = delete;

  uint64_t count() const { return count_; }

  // Little-endian host; a short read leaves zeros.
  std::span<const int16_t> samples(uint32_t offset, uint32_t count) {
    // The offset fills the high 32 bits and the count the low 32, so different ranges get
    // different keys.
    std::vector<int16_t>& kept = read_[uint64_t{offset} << 32 | count];
    if (kept.empty() && count > 0) {
      kept.assign(count, 0);
      const auto at = static_cast<long>(start_ + uint64_t{offset} * 2);
      if (std::fseek(file_, at, SEEK_SET) == 0) (void)std::fread(kept.data(), 2, count, file_);
    }
    return kept;
  }

 private:
  std::FILE* file_;
  uint64_t start_;  // where the samples begin in the file
  uint64_t count_;
  std::map<uint64_t, std::vector<int16_t>> read_;  // by sample offset and count
};

namespace {

constexpr char kMagic[8] = {'K', 'O', 'R', 'D', 'I', 'P', 'H', '1'};
constexpr uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 40;
constexpr std::size_t kPhonemeSize = kMaxPhonemeName + 2;  // name, zero, voiced flag
constexpr std::size_t kDiphoneSize = 2 + 2 + 7 * 4;
constexpr uint64_t kMaxSamples = uint64_t{1} << 28;
constexpr uint32_t kMaxInfo = 1 << 16;

void put32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}
void put16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

// Reads little-endian fields from a checked byte range.
struct Cursor {
  const unsigned char* at;
  uint32_t u32() {
    // The top byte is widened first: shifted by 24 as an int, 128 or more would not fit.
    const uint32_t value = at[0] | (at[1] << 8) | (at[2] << 16) | (uint32_t{at[3]} << 24);
    at += 4;
    return value;
  }
  uint16_t u16() {
    const uint16_t value = static_cast<uint16_t>(at[0] | (at[1] << 8));
    at += 2;
    return value;
  }
};

// A pho line cuts its fields at blanks, ends at a line end, comments at ";" and flushes at
// "#": a name with any of them, or with another control byte, could not be asked for.
bool canBeWritten(std::string_view name) {
  for (const char c : name) {
    // As a signed char a UTF-8 byte above 0x7F would be negative and count as a control byte.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7F || c == ';' || c == '#') return false;
  }
  return true;
}

// Keeps the rules the synthesizer counts on without testing them again: cut points in order, so
// their unsigned differences cannot wrap, and marks strictly rising, as its binary search needs.
// Sums are made in 64 bits, where 0xFFFFFFF0 + 0x20 does not wrap to 0x10 and pass. While loading,
// db.file must be set before, because sampleCount asks it.
bool checkDiphone(const VoiceDatabase& db, const Diphone& d, std::string& why) {
  const std::string name = "o difone " + std::to_string(d.left) + "-" + std::to_string(d.right);
  if (d.left >= db.phonemes.size() || d.right >= db.phonemes.size()) {
    why = name + " cita um fonema que não existe";
  } else if (uint64_t{d.sampleOffset} + d.sampleCount > db.sampleCount()) {
    why = name + " sai das amostras";
  } else if (!(d.start <= d.boundary && d.boundary <= d.stop && d.stop <= d.sampleCount)) {
    why = name + " tem os pontos de corte fora de ordem";
  } else if (uint64_t{d.markOffset} + d.markCount > db.marks.size()) {
    why = name + " sai das marcas de altura";
  } else {
    for (uint32_t i = 0; i < d.markCount; ++i) {
      const uint32_t mark = db.marks[d.markOffset + i];
      if (mark >= d.sampleCount || (i > 0 && mark <= db.marks[d.markOffset + i - 1])) {
        why = name + " tem as marcas de altura fora de ordem";
        return false;
      }
    }
    return true;
  }
  return false;
}

// Reads count bytes at the file's position into out; false when fewer are there.
bool readBytes(std::FILE* file, std::size_t count, std::string& out) {
  out.assign(count, '\0');
  return std::fread(out.data(), 1, count, file) == count;
}

// The header and the tables are read and checked; the samples stay in the file, whose size
// must be what the header says.
bool parse(std::FILE* file, uint64_t fileSize, VoiceDatabase& db, std::string& why) {
  std::string header;
  if (!readBytes(file, kHeaderSize, header) || std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) {
    why = "não é uma voz (não começa por KORDIPH1)";
    return false;
  }
  Cursor in{reinterpret_cast<const unsigned char*>(header.data()) + sizeof kMagic};
  const uint32_t version = in.u32();
  db.sampleRate = in.u32();
  db.period = in.u32();
  const uint32_t phonemeCount = in.u32(), diphoneCount = in.u32(), markCount = in.u32();
  const uint32_t sampleCount = in.u32(), infoLength = in.u32();
  if (version != kVersion) {
    why = "a versão " + std::to_string(version) + " do formato de voz é desconhecida";
    return false;
  }
  // Tested before anything is sized from these counts, with phonemeCount bounded before it is
  // squared.
  if (db.sampleRate < 8000 || db.sampleRate > 48000 || db.period < 16 || db.period > 1000 ||
      phonemeCount == 0 || phonemeCount > kMaxPhonemes || diphoneCount > phonemeCount * phonemeCount ||
      sampleCount > kMaxSamples || markCount > sampleCount || infoLength > kMaxInfo) {
    why = "o cabeçalho tem valores impossíveis";
    return false;
  }
  const uint64_t samplesAt = kHeaderSize + uint64_t{infoLength} + uint64_t{phonemeCount} * kPhonemeSize +
                             uint64_t{diphoneCount} * kDiphoneSize + uint64_t{markCount} * 4;
  const uint64_t expected = samplesAt + uint64_t{sampleCount} * 2;
  // A longer file is refused as well as a shorter one. Past this test the tables are no larger
  // than the file, so a false header cannot ask for more memory than that.
  if (expected != fileSize) {
    why = "o arquivo tem " + std::to_string(fileSize) + " bytes e o cabeçalho diz " + std::to_string(expected) +
          " (arquivo cortado ou emendado)";
    return false;
  }
  std::string tables;
  if (!readBytes(file, static_cast<std::size_t>(samplesAt - kHeaderSize), tables)) {
    why = "o arquivo não pôde ser lido";
    return false;
  }
  in.at = reinterpret_cast<const unsigned char*>(tables.data());
  db.info.assign(reinterpret_cast<const char*>(in.at), infoLength);
  in.at += infoLength;
  for (uint32_t i = 0; i < phonemeCount; ++i) {
    const char* name = reinterpret_cast<const char*>(in.at);
    // A name without its zero within the field measures kMaxPhonemeName + 1 and is refused below.
    const std::size_t length = strnlen(name, kMaxPhonemeName + 1);
    if (length == 0 || length > kMaxPhonemeName || !canBeWritten({name, length}) || in.at[kPhonemeSize - 1] > 1) {
      why = "o fonema " + std::to_string(i) + " tem um nome inválido";
      return false;
    }
    db.phonemes.push_back({std::string(name, length), in.at[kPhonemeSize - 1] == 1});
    in.at += kPhonemeSize;
  }
  db.diphones.resize(diphoneCount);
  for (Diphone& d : db.diphones) {
    d.left = in.u16();
    d.right = in.u16();
    d.sampleOffset = in.u32();
    d.sampleCount = in.u32();
    d.start = in.u32();
    d.boundary = in.u32();
    d.stop = in.u32();
    d.markOffset = in.u32();
    d.markCount = in.u32();
  }
  db.marks.resize(markCount);
  for (uint32_t& mark : db.marks) mark = in.u32();
  // From here db.file owns the handle, and a later failure must not close it directly. It is set
  // before checkDiphone, which needs the sample count.
  db.file = std::make_shared<VoiceDatabase::SampleFile>(file, samplesAt, sampleCount);
  for (const Diphone& d : db.diphones) {
    if (!checkDiphone(db, d, why)) return false;
  }
  for (std::size_t i = 0; i < db.phonemes.size(); ++i) {
    // phonemeIndex gives the first match, so in "a", "b", "a" the third finds 0 instead of 2.
    if (db.phonemeIndex(db.phonemes[i].name) != static_cast<int>(i)) {
      why = "o fonema " + db.phonemes[i].name + " aparece duas vezes";
      return false;
    }
  }
  // Only after checkDiphone, since index writes at left * n + right unchecked. It keeps the first
  // diphone of a pair, so a second one finds an address other than its own.
  db.index();
  for (const Diphone& d : db.diphones) {
    if (db.find(d.left, d.right) != &d) {
      why = "um difone aparece duas vezes";
      return false;
    }
  }
  return true;
}

}  // namespace

std::span<const int16_t> VoiceDatabase::samplesOf(const Diphone& d) const {
  if (file) return file->samples(d.sampleOffset, d.sampleCount);
  return std::span<const int16_t>(samples).subspan(d.sampleOffset, d.sampleCount);
}

uint64_t VoiceDatabase::sampleCount() const { return file ? file->count() : samples.size(); }

int VoiceDatabase::phonemeIndex(std::string_view name) const {
  for (std::size_t i = 0; i < phonemes.size(); ++i) {
    if (phonemes[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Null for a pair the voice lacks, for an index of -1, and until index has run for the present
// number of phonemes. With 40 phonemes, left 2 and right 3 look in slot 2 * 40 + 3 = 83. The
// pointer goes into diphones and holds only while that vector is unchanged.
const Diphone* VoiceDatabase::find(int left, int right) const {
  const std::size_t n = phonemes.size();
  if (left < 0 || right < 0 || static_cast<std::size_t>(left) >= n || static_cast<std::size_t>(right) >= n ||
      pairIndex.size() != n * n) {
    return nullptr;
  }
  const int32_t at = pairIndex[static_cast<std::size_t>(left) * n + static_cast<std::size_t>(right)];
  return at < 0 ? nullptr : &diphones[static_cast<std::size_t>(at)];
}

void VoiceDatabase::index() {
  const std::size_t n = phonemes.size();
  pairIndex.assign(n * n, -1);
  for (std::size_t i = 0; i < diphones.size(); ++i) {
    int32_t& slot = pairIndex[std::size_t{diphones[i].left} * n + diphones[i].right];
    if (slot < 0) slot = static_cast<int32_t>(i);
  }
}

LoadResult loadDatabase(const std::string& path, VoiceDatabase& out, std::string& why) {
  // Emptied first, so every failure leaves an empty database; diphone pointers and spans from an
  // earlier load must not be used after this.
  out = VoiceDatabase{};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    why = "o arquivo não existe ou não pôde ser aberto";
    return LoadResult::cannotOpen;
  }
  // Unbuffered: each diphone is one read of its own, and a buffer would only copy it twice.
  std::setvbuf(file, nullptr, _IONBF, 0);
  const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    why = "o arquivo não pôde ser lido";
    return LoadResult::cannotOpen;
  }
  // The file is the samples' from here on, once parse has handed it over.
  const bool parsed = parse(file, static_cast<uint64_t>(size), out, why);
  // Without out.file the handle is still ours to close. This has to come before out is emptied
  // below, which drops the file: tested after that, the handle would be closed a second time.
  if (!out.file) std::fclose(file);
  if (!parsed) {
    out = VoiceDatabase{};
    return LoadResult::badFormat;
  }
  return LoadResult::ok;
}

bool saveDatabase(const std::string& path, const VoiceDatabase& db) {
  std::string out(kMagic, sizeof kMagic);
  for (uint32_t value : {kVersion, db.sampleRate, db.period, static_cast<uint32_t>(db.phonemes.size()),
                         static_cast<uint32_t>(db.diphones.size()), static_cast<uint32_t>(db.marks.size()),
                         static_cast<uint32_t>(db.samples.size()), static_cast<uint32_t>(db.info.size())}) {
    put32(out, value);
  }
  out += db.info;
  for (const Phoneme& p : db.phonemes) {
    // Zeros fill the name to kMaxPhonemeName + 1 bytes, so the voiced flag falls on the last byte
    // of the record, where parse looks for it.
    std::string name = p.name.substr(0, kMaxPhonemeName);
    name.resize(kMaxPhonemeName + 1, '\0');
    out += name;
    out.push_back(p.voiced ? 1 : 0);
  }
  for (const Diphone& d : db.diphones) {
    put16(out, d.left);
    put16(out, d.right);
    for (uint32_t value : {d.sampleOffset, d.sampleCount, d.start, d.boundary, d.stop, d.markOffset, d.markCount}) {
      put32(out, value);
    }
  }
  for (uint32_t mark : db.marks) put32(out, mark);
  // The cast keeps the two's complement bits: -2 becomes the bytes FE FF.
  for (int16_t sample : db.samples) put16(out, static_cast<uint16_t>(sample));
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

}  // namespace korali::synth
