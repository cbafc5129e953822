// The exported entry points over one module-wide synthesizer.
#include "synth/Mbrola.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "synth/PhoLine.h"
#include "synth/Synthesizer.h"
#include "synth/VoiceDatabase.h"

// What a phone source hands to pullPhones. init_Phone and appendf0_Phone keep the name, duration
// and points within the synthesizer's limits, so pushPhone does not check them again.
struct MbrPhone {
  char name[korali::synth::kMaxPhonemeName + 1] = {};
  double durationMs = 0;
  korali::synth::PitchPoint points[korali::synth::kMaxPitchPoints];
  std::size_t pointCount = 0;
};

namespace {

using korali::synth::LoadResult;
using korali::synth::PhoLine;
using korali::synth::Synthesizer;
using korali::synth::VoiceDatabase;

constexpr const char* kVersion = "1.0 (Korali diphone synthesizer, TD-PSOLA)";
constexpr int kMinFreq = 1000, kMaxFreq = 192000;
constexpr float kMaxVolume = 16.0f;
constexpr int kMaxPhonesPerPull = 100000;  // a parser that never runs dry cannot hang a read
constexpr double kMaxUnreadSeconds = 300;   // bounds the memory of a writer that never reads

struct Alias {
  std::string name;
  int phoneme;  // -1: the name was renamed away
};

// All that lasts between calls. close_MBR drops the voice, its aliases and the unread sound,
// reset_MBR only the input and the sound; noError, freq, volume and the phone source outlive both.
struct State {
  VoiceDatabase db;
  bool ready = false;
  Synthesizer synth;
  // Searched front to back before the voice's own names, so an entry nearer the front wins.
  std::vector<Alias> aliases;
  char line[MBR_MAX_LINE + 1] = {};  // room for the CR of a CR LF
  std::size_t lineLength = 0;
  bool overlong = false;
  bool inComment = false;  // a comment's text is never read, so it takes no room
  PhoLine parsed;
  int error = MBR_ERROR_NONE;
  char errorText[256] = {};
  int noError = 0;
  int freq = 0;  // 0: the database's own rate
  float volume = 1.0f;
  double phase = 0;  // resampler position between `held` and the next sample
  float held = 0;
  MbrPhoneSource source = nullptr;
  void* sourceContext = nullptr;
  std::string missingName;
};

State& state() {
  static State instance;
  return instance;
}

// Keeps the code and the text, cut to 255 bytes, and returns the code negated for the caller to
// pass on. A later success leaves the error standing; loading a voice or reset_MBR clears it. The
// precision lets snprintf take a view that has no terminating zero.
int fail(int code, std::string_view text) {
  State& s = state();
  s.error = code;
  std::snprintf(s.errorText, sizeof s.errorText, "%.*s", static_cast<int>(text.size()), text.data());
  return -code;
}

// Of several faults in one call, the call returns the latest, the one lastError_MBR names.
int latest(int result, int code) { return code < 0 ? code : result; }

// No exception leaves the library: running out of memory is an error like the others.
template <typename Body>
int guarded(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return fail(MBR_ERROR_NO_MEMORY, "falta memória");
  }
}

// Copies text as a zero-terminated string cut to the buffer; gives the text's full length.
int copyOut(std::string_view text, char* buffer, int size) {
  // With a size of 5 and a text of 8 bytes, 4 bytes and the zero are stored and 8 is returned, so
  // a result of size or more means the text was cut.
  if (buffer == nullptr || size <= 0) return fail(MBR_ERROR_BAD_ARGUMENT, "não há onde pôr o texto");
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(text.size());
}

// The first match ends the search even when it is -1; going on to the voice would find the renamed
// phoneme under its old name again.
int lookup(std::string_view name) {
  const State& s = state();
  for (const Alias& alias : s.aliases) {
    if (alias.name == name) return alias.phoneme;
  }
  return s.db.phonemeIndex(name);
}

int checkMissing() {
  State& s = state();
  // takeMissing comes first so that it runs while noError is set too; the other order would leave
  // the report untaken.
  if (s.synth.takeMissing(s.missingName) == 0 || s.noError != 0) return 0;
  return fail(MBR_ERROR_MISSING_DIPHONE, "falta na voz o difone " + s.missingName);
}

// A phone is refused while too much sound waits: at 16000 Hz, above 4,800,000 samples. A missing
// diphone is reported after the push, so that phone is already in the synthesizer when the error
// comes back.
int pushPhone(std::string_view name, double durationMs, const korali::synth::PitchPoint* points,
              std::size_t count) {
  State& s = state();
  if (static_cast<double>(s.synth.available()) > kMaxUnreadSeconds * s.db.sampleRate) {
    return fail(MBR_ERROR_OUTPUT_FULL, "há som demais esperando para ser lido");
  }
  const int phoneme = lookup(name);
  if (phoneme < 0) return fail(MBR_ERROR_UNKNOWN_PHONEME, "a voz não tem o fonema \"" + std::string(name) + "\"");
  s.synth.push(phoneme, durationMs, points, count);
  return checkMissing();
}

int flushSynth() {
  state().synth.flush();
  return checkMissing();
}

int processLine(std::string_view line) {
  PhoLine& parsed = state().parsed;
  korali::synth::parsePhoLine(line, parsed);
  switch (parsed.kind) {
    case PhoLine::Kind::nothing: return 0;
    case PhoLine::Kind::flush: return flushSynth();
    case PhoLine::Kind::bad: return fail(MBR_ERROR_BAD_LINE, parsed.fault);
    case PhoLine::Kind::phone: break;
  }
  return pushPhone(parsed.name, parsed.durationMs, parsed.points, parsed.pointCount);
}

// The line gathered so far, as one finished line; the CR of a CR LF is its end, not its text.
int endLine() {
  State& s = state();
  std::size_t length = s.lineLength;
  if (length > 0 && s.line[length - 1] == '\r') --length;
  // The buffer holds one byte more than a line may have: a full-length line with its CR passes,
  // while the same number of bytes without a CR is one too many.
  const bool overlong = s.overlong || length > MBR_MAX_LINE;
  // Cleared before the line is judged, so a faulty line leaves nothing behind for the next. The
  // bytes themselves stay in place for processLine.
  s.lineLength = 0;
  s.overlong = false;
  s.inComment = false;
  if (overlong) return fail(MBR_ERROR_LINE_TOO_LONG, "a linha passa de 4096 bytes");
  return processLine(std::string_view(s.line, length));
}

// Runs the source until it has no more to give, not just until a read is satisfied. 0 means
// nothing for now, a negative value also flushes, and a positive one with a null phone is skipped.
// A phone that fails does not stop the rest, and phones are not freed here. The source is tested
// on every turn because it may unset itself through setParser_MBR.
int pullPhones() {
  State& s = state();
  int result = 0;
  for (int n = 0; s.source != nullptr && n < kMaxPhonesPerPull; ++n) {
    MbrPhone* phone = nullptr;
    const int got = s.source(s.sourceContext, &phone);
    if (got == 0) break;
    if (got < 0) return latest(result, flushSynth());
    if (phone != nullptr) result = latest(result, pushPhone(phone->name, phone->durationMs, phone->points, phone->pointCount));
  }
  return result;
}

// Scales a block of samples to 16 bits, clamped and rounded to the nearest, ties to even.
// Plain arithmetic, so the compiler makes vector code of it: adding and taking away
// 1.5 x 2^23 leaves a float below 2^22 in magnitude rounded as lrint rounds it.
void toLinear16(const float* in, int count, float volume, short* out) {
  // At this size floats are 1 apart, so the addition itself rounds: 2.5 becomes 2 and 3.5 becomes
  // 4. Compiler options that let floating-point sums be reordered would cancel the two steps and
  // lose the rounding.
  constexpr float kRounder = 12582912.0f;
  for (int i = 0; i < count; ++i) {
    const float value = std::min(std::max(in[i] * volume, -32768.0f), 32767.0f);
    out[i] = static_cast<short>(static_cast<int>((value + kRounder) - kRounder));
  }
}

// Position of the top set bit: 1 gives 0 and 255 gives 7. 0 gives 0 as well.
int highestBit(int value) {
  int bit = 0;
  while (value > 1) {
    value >>= 1;
    ++bit;
  }
  return bit;
}

// G.711 companding.
unsigned char toMuLaw(short sample) {
  const int sign = sample < 0 ? 0x80 : 0;
  // Adding 132 keeps bit 7 or a higher one set, and the cap of 32635 keeps the sum within 32767,
  // so the exponent stays in 0 to 7. A sample of 1000 gives 1132, exponent 3 and low bits 1, hence
  // 0x31, inverted to 0xCE. The widening to int comes before the sign change because -32768 has no
  // positive short.
  const int magnitude = std::min(sample < 0 ? -static_cast<int>(sample) : sample, 32635) + 132;
  const int exponent = highestBit(magnitude >> 7);
  return static_cast<unsigned char>(~(sign | (exponent << 4) | ((magnitude >> (exponent + 3)) & 0x0F)) & 0xFF);
}

unsigned char toALaw(short sample) {
  int value = sample >> 3;
  const int mask = value >= 0 ? 0xD5 : 0x55;
  // Folds -1 onto 0 and -4096 onto 4095, so both signs share the same range and the segment never
  // passes 7.
  if (value < 0) value = -value - 1;
  // Segments 0 and 1 share a shift of 1. A sample of 1000 becomes 125, whose top bit is 6: segment
  // 2, low bits 15, so 0x2F, and 0xFA after the mask.
  const int segment = value < 32 ? 0 : highestBit(value) - 4;
  const int bits = (value >> (segment < 2 ? 1 : segment)) & 0x0F;
  return static_cast<unsigned char>(((segment << 4) | bits) ^ mask);
}

constexpr int kBlock = 1024;

// Up to `count` samples resampled linearly to the rate set, into `block`.
int resampled(int count, float* block) {
  State& s = state();
  Synthesizer& synth = s.synth;
  // Database samples to move on per output sample. From 16000 to 32000 Hz it is 0.5: one output
  // falls on `held`, the next halfway to the following sample, then that sample becomes `held`.
  const double step = static_cast<double>(s.db.sampleRate) / s.freq;
  int n = 0;
  while (n < count) {
    while (s.phase >= 1 && synth.available() > 0) {
      s.held = synth.samples()[0];
      synth.consume(1);
      s.phase -= 1;
    }
    // An output needs the sample after `held`, so it stops when none is there. `phase` and `held`
    // stay in the state, and the next read goes on from the same place.
    if (s.phase >= 1 || synth.available() == 0) break;
    const float next = synth.samples()[0];
    block[n++] = s.held + (next - s.held) * static_cast<float>(s.phase);
    s.phase += step;
  }
  return n;
}

// Up to `count` finished samples as 16-bit values, a block at a time, at the database's
// rate or resampled to the one set; put(at, values, n) stores each block.
template <typename Put>
int produce(int count, Put put) {
  State& s = state();
  Synthesizer& synth = s.synth;
  const bool ownRate = s.freq == 0 || s.freq == static_cast<int>(s.db.sampleRate);
  float block[kBlock];
  short values[kBlock];
  int n = 0;
  while (n < count) {
    const int want = std::min(count - n, kBlock);
    int got = 0;
    if (ownRate) {
      got = static_cast<int>(std::min<std::size_t>(synth.available(), static_cast<std::size_t>(want)));
      // Volume is applied here, at reading, so a change also affects sound already made. The
      // samples are converted before consume gives them up.
      toLinear16(synth.samples(), got, s.volume, values);
      synth.consume(static_cast<std::size_t>(got));
    } else {
      got = resampled(want, block);
      toLinear16(block, got, s.volume, values);
    }
    // Running out of sound is no error: the caller gets fewer samples than it asked for, perhaps
    // 0.
    if (got == 0) break;
    put(n, values, got);
    n += got;
  }
  return n;
}

// Checks common to the reads, then a turn for the phone source. If a pulled phone fails, the read
// returns that error in place of samples, and the sound already made stays for the next read.
int startRead(const void* buffer, int count) {
  if (!state().ready) return fail(MBR_ERROR_NO_DATABASE, "nenhuma voz foi carregada");
  if (buffer == nullptr || count < 0) return fail(MBR_ERROR_BAD_ARGUMENT, "não há onde pôr as amostras");
  return guarded(pullPhones);
}

void clearInput() {
  State& s = state();
  s.lineLength = 0;
  s.overlong = false;
  s.inComment = false;
  s.phase = 0;
  s.held = 0;
}

// "a b c d": pairs of names.
int addAliases(const char* text, bool hideOld) {
  State& s = state();
  std::string_view rest = text == nullptr ? "" : text;
  const auto field = [&rest]() {
    // Taking the smaller turns "not found" into the end of the text, so the last word needs no
    // blank after it and an exhausted text gives an empty word.
    const std::size_t begin = std::min(rest.find_first_not_of(" \t\r\n"), rest.size());
    const std::size_t end = std::min(rest.find_first_of(" \t\r\n", begin), rest.size());
    const std::string_view word = rest.substr(begin, end - begin);
    rest.remove_prefix(end);
    return word;
  };
  // Pairs take effect one after another, each seeing those before it; a failing pair ends the work
  // but leaves the earlier ones in force.
  for (std::string_view old = field(); !old.empty(); old = field()) {
    const std::string_view name = field();
    const int phoneme = lookup(old);
    if (phoneme < 0) return fail(MBR_ERROR_UNKNOWN_PHONEME, "a voz não tem o fonema \"" + std::string(old) + "\"");
    if (name.empty() || name.size() > korali::synth::kMaxPhonemeName) {
      return fail(MBR_ERROR_BAD_ARGUMENT, "falta o novo nome de um fonema, ou passa de 7 letras");
    }
    // New names go to the front and hidden ones to the back, so a name given away can be used
    // again. With "a x b a", x is the old a, the front entry makes a the old b, and the hidden a
    // behind it is not reached.
    s.aliases.insert(s.aliases.begin(), {std::string(name), phoneme});
    if (hideOld && name != old) s.aliases.push_back({std::string(old), -1});
  }
  return 0;
}

int loadVoice(const char* database, const char* renames, const char* clones) {
  State& s = state();
  std::string why;
  const LoadResult loaded = korali::synth::loadDatabase(database, s.db, why);
  if (loaded != LoadResult::ok) {
    return fail(loaded == LoadResult::cannotOpen ? MBR_ERROR_NO_DATABASE : MBR_ERROR_BAD_DATABASE, why);
  }
  // Set before the names are handled: a bad rename or clone returns an error, yet the voice stays
  // loaded and usable.
  s.ready = true;
  s.synth.start(&s.db);
  s.error = MBR_ERROR_NONE;
  s.errorText[0] = '\0';
  const int renamed = addAliases(renames, true);
  // Clones come second, so they must use the names as renamed; they are left out when a rename
  // failed.
  return renamed < 0 ? renamed : addAliases(clones, false);
}

// Lines may come whole, several at once or cut anywhere; each ends at its line feed.
int writeLines(const char* text) {
  State& s = state();
  int result = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\n') {
      // A faulty line does not stop the ones after it.
      result = latest(result, endLine());
    } else if (*c == ';' || s.inComment) {
      s.inComment = true;
    } else if (s.lineLength < sizeof s.line) {
      s.line[s.lineLength++] = *c;
    } else {
      // The rest of the line is dropped up to its line feed, where endLine reports it once.
      s.overlong = true;
    }
  }
  return result;
}

}  // namespace

extern "C" {

int init_MBR(const char* database) { return init_rename_MBR(database, nullptr, nullptr); }

int init_rename_MBR(const char* database, const char* renames, const char* clones) {
  // The former voice goes first, so after a failed load there is no voice at all.
  close_MBR();
  if (database == nullptr) return fail(MBR_ERROR_BAD_ARGUMENT, "falta o nome da voz");
  return guarded([&] { return loadVoice(database, renames, clones); });
}

int write_MBR(const char* text) {
  if (!state().ready) return fail(MBR_ERROR_NO_DATABASE, "nenhuma voz foi carregada");
  if (text == nullptr) return fail(MBR_ERROR_BAD_ARGUMENT, "falta o texto");
  return guarded([&] { return writeLines(text); });
}

int flush_MBR(void) {
  State& s = state();
  if (!s.ready) return fail(MBR_ERROR_NO_DATABASE, "nenhuma voz foi carregada");
  return guarded([&] {
    const int pulled = pullPhones();
    // A comment without its line feed must be ended too, or the next text written would be
    // swallowed as part of it. The order matters: pulled phones, then the unfinished line, then
    // the flush that closes them both.
    const int ended = s.lineLength > 0 || s.overlong || s.inComment ? endLine() : 0;
    return latest(latest(pulled, ended), flushSynth());
  });
}

int read_MBR(short* buffer, int count) {
  const int started = startRead(buffer, count);
  if (started < 0) return started;
  return produce(count, [buffer](int at, const short* values, int n) { std::copy(values, values + n, buffer + at); });
}

// `count` is in samples: the buffer needs two bytes for each in the 16-bit type and one in the
// others.
int readtype_MBR(void* buffer, int count, int type) {
  if (type < MBR_LIN16 || type > MBR_ALAW) return fail(MBR_ERROR_BAD_ARGUMENT, "tipo de amostra desconhecido");
  if (type == MBR_LIN16) return read_MBR(static_cast<short*>(buffer), count);
  const int started = startRead(buffer, count);
  if (started < 0) return started;
  unsigned char* bytes = static_cast<unsigned char*>(buffer);
  return produce(count, [bytes, type](int at, const short* values, int n) {
    for (int i = 0; i < n; ++i) {
      const short sample = values[i];
      // Moves the signed range to 0 to 255, with silence at 128.
      bytes[at + i] = type == MBR_LIN8 ? static_cast<unsigned char>((sample >> 8) + 128)
                      : type == MBR_ULAW ? toMuLaw(sample)
                                         : toALaw(sample);
    }
  });
}

// The last error is left alone, so it can still be read after closing. The synthesizer is replaced
// before the database it was started on.
void close_MBR(void) {
  State& s = state();
  s.ready = false;
  s.synth = Synthesizer{};
  s.db = VoiceDatabase{};
  s.aliases.clear();
  clearInput();
}

int reset_MBR(void) {
  State& s = state();
  clearInput();
  if (s.ready) s.synth.reset();
  s.error = MBR_ERROR_NONE;
  s.errorText[0] = '\0';
  return 0;
}

int lastError_MBR(void) { return state().error; }

int lastErrorStr_MBR(char* buffer, int size) { return copyOut(state().errorText, buffer, size); }

void setNoError_MBR(int noError) { state().noError = noError; }

int getNoError_MBR(void) { return state().noError; }

void setFreq_MBR(int hz) {
  // 0 is refused as well, so the database's rate is restored by setting that rate itself. With no
  // return value, a refusal shows only in the last error, and the former rate stays.
  if (hz < kMinFreq || hz > kMaxFreq) {
    fail(MBR_ERROR_BAD_ARGUMENT, "taxa de amostragem fora de 1000 a 192000 Hz");
    return;
  }
  state().freq = hz;
}

int getFreq_MBR(void) {
  const State& s = state();
  if (s.freq != 0) return s.freq;
  // With neither a rate set nor a voice loaded the answer is 16000.
  return s.ready ? static_cast<int>(s.db.sampleRate) : 16000;
}

void setVolumeRatio_MBR(float ratio) {
  // The finite test is needed for NaN, which both comparisons would let through.
  if (!std::isfinite(ratio) || ratio < 0 || ratio > kMaxVolume) {
    fail(MBR_ERROR_BAD_ARGUMENT, "volume fora de 0 a 16");
    return;
  }
  state().volume = ratio;
}

float getVolumeRatio_MBR(void) { return state().volume; }

int getVersion_MBR(char* buffer, int size) { return copyOut(kVersion, buffer, size); }

int getDatabaseInfo_MBR(char* buffer, int size, int index) {
  const State& s = state();
  if (!s.ready) return fail(MBR_ERROR_NO_DATABASE, "nenhuma voz foi carregada");
  std::string_view rest = s.db.info;
  for (int i = 0; i < index && !rest.empty(); ++i) {
    const std::size_t end = rest.find('\n');
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  // Past the last line the result is -1 with no error recorded, so a caller can ask for 0, 1, 2
  // and so on until it comes.
  if (index < 0 || rest.empty()) return -1;
  return copyOut(rest.substr(0, rest.find('\n')), buffer, size);
}

// The source is called from reads and flushes with this context, which must stay valid until
// another source is set; a null source ends the pulling.
void setParser_MBR(MbrPhoneSource source, void* context) {
  State& s = state();
  s.source = source;
  s.sourceContext = context;
}

// Gives null for a bad name or duration, or when memory runs out, and records no error. The caller
// owns the phone and frees it with close_Phone. The length check is what lets the strcpy below
// fit.
MbrPhone* init_Phone(const char* name, float durationMs) {
  if (name == nullptr || std::strlen(name) == 0 || std::strlen(name) > korali::synth::kMaxPhonemeName ||
      !std::isfinite(durationMs) || durationMs < 0 || durationMs > korali::synth::kMaxDurationMs) {
    return nullptr;
  }
  MbrPhone* phone = new (std::nothrow) MbrPhone;
  if (phone != nullptr) {
    std::strcpy(phone->name, name);
    phone->durationMs = durationMs;
  }
  return phone;
}

// Drops the pitch points only; name and duration stay, so the phone can be filled again.
void reset_Phone(MbrPhone* phone) {
  if (phone != nullptr) phone->pointCount = 0;
}

void close_Phone(MbrPhone* phone) { delete phone; }

int appendf0_Phone(MbrPhone* phone, float position, float hz) {
  // The ranges are written as negated tests so that NaN, which fails every comparison, is refused.
  if (phone == nullptr || phone->pointCount == korali::synth::kMaxPitchPoints || !(position >= 0 && position <= 100) ||
      !(hz > 0 && hz <= korali::synth::kMaxPitchHz)) {
    return fail(MBR_ERROR_BAD_ARGUMENT, "ponto de altura inválido");
  }
  phone->points[phone->pointCount++] = {position, hz};
  return 0;
}

}  // extern "C"
