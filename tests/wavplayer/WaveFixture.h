// Small RIFF/WAVE images and files for the sound tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "tests/support/TempFolder.h"

namespace korali {

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first, as RIFF requires. The four bytes must already exist, since nothing
// here makes the vector grow.
inline void put32(Bytes& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void append32(Bytes& bytes, std::uint32_t v) {
  bytes.resize(bytes.size() + 4);
  put32(bytes, bytes.size() - 4, v);
}

inline void append16(Bytes& bytes, std::uint16_t v) {
  bytes.push_back(static_cast<std::uint8_t>(v));
  bytes.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A chunk: name, length, body.
inline Bytes chunk(const char* name, const Bytes& body) {
  // Exactly four characters are copied, so a shorter name has to be filled up with spaces, as in
  // "fmt ".
  Bytes out(name, name + 4);
  append32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// "RIFF", "WAVE", a 16-byte PCM format chunk, the chunks given, then the data chunk.
inline Bytes waveImage(const platform::AudioFormat& format, const Bytes& samples,
                       const std::vector<Bytes>& before = {}, std::uint16_t blockAlign = 1) {
  // Without extra chunks the format body starts at 20, the data chunk at 36 and the samples at 44,
  // and tests patch fields at these fixed offsets.
  Bytes fmt;
  append16(fmt, 1);
  append16(fmt, format.channels);
  append32(fmt, format.sampleRate);
  // Bytes per second: 22050 Hz with two 16-bit channels gives 88200.
  append32(fmt, format.sampleRate * format.channels * (format.bitsPerSample / 8));
  append16(fmt, blockAlign);
  append16(fmt, format.bitsPerSample);
  Bytes body = {'W', 'A', 'V', 'E'};
  const Bytes formatChunk = chunk("fmt ", fmt);
  body.insert(body.end(), formatChunk.begin(), formatChunk.end());
  // The first extra chunk takes offset 36 and moves the data chunk back by its whole size, header
  // included.
  for (const Bytes& c : before) body.insert(body.end(), c.begin(), c.end());
  const Bytes data = chunk("data", samples);
  body.insert(body.end(), data.begin(), data.end());
  // The RIFF length counts "WAVE" and all the chunks but not its own 8-byte header, so it is the
  // file size less 8.
  return chunk("RIFF", body);
}

inline Bytes readFile(const std::string& path) {
  const std::string bytes = testing::readFileAt(path);
  return Bytes(bytes.begin(), bytes.end());
}

// Creates the file's parent folders too.
inline void writeFile(const std::string& path, const Bytes& bytes) {
  // The length is passed along because sound data contains zero bytes, which would end a plain C
  // string early.
  testing::writeFileAt(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace korali
