// The capture backend (KORALI_AUDIO=wav:PATH): writes the bytes queued, in order and in the
// device format, to WAV files and reports every buffer done at once. A real device is silent
// while nothing is queued (the time between lines, a wait for a key), so that time goes into
// the file as silence too: the file is what a listener hears. The header gets the exact sizes
// when the file ends, the device closes or is reset; while sound keeps coming, at most once a
// second, so that a file read while the program runs, or left by a killed one, is nearly whole.
// The bytes go to disk in pieces of 128 KB (and with each header): a detector run captures
// over 100 KB for every network, and a write for each buffer cost more than all else it did.
#ifdef __linux__
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioTesting.h"

namespace korali::platform::audio {
namespace {

constexpr std::uint32_t kMaxData = 0xFFFFFFFFu - 36;  // what the RIFF length can count

using Clock = std::chrono::steady_clock;

// Buffers of one sound follow each other within a few milliseconds; a pause is longer. A
// program left waiting for a key for an hour gives a few seconds of silence, not a huge file.
constexpr auto kShortestPause = std::chrono::milliseconds(30);
constexpr auto kLongestPause = std::chrono::seconds(5);
constexpr auto kHeaderInterval = std::chrono::seconds(1);
constexpr std::size_t kWritePiece = 128 * 1024;
constexpr long long kReserve = 16 << 20;

std::function<Clock::time_point()> testClock;  // set by tests, which cannot count on a steady pace

Clock::time_point now() { return testClock ? testClock() : Clock::now(); }

#ifdef __linux__
// The file's blocks are taken 16 MB at a time, ahead of its bytes: the file system otherwise
// finds room for every page as it is written, which cost about as much as the copying. Those
// not filled are given back when the file ends (a killed program leaves them to the file,
// beyond its end, where no reader sees them).
void reserveBlocks(std::FILE* file, long long from, long long length) {
  (void)::fallocate(::fileno(file), FALLOC_FL_KEEP_SIZE, from, length);
}
void releaseUnfilledBlocks(std::FILE* file) {
  struct stat info {};
  if (::fstat(::fileno(file), &info) == 0) (void)::ftruncate(::fileno(file), info.st_size);
}
#else
void reserveBlocks(std::FILE*, long long, long long) {}
void releaseUnfilledBlocks(std::FILE*) {}
#endif

void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// PATH for the first file, then PATH with "-N" before its extension.
std::string numberedPath(const std::string& path, int number) {
  if (number == 1) return path;
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string suffix = "-" + std::to_string(number);
  return hasExtension ? path.substr(0, dot) + suffix + path.substr(dot) : path + suffix;
}

class CaptureFile {
 public:
  explicit CaptureFile(std::string path) : path_(std::move(path)) {}
  ~CaptureFile() { close(); }

  // Makes the file being written one of this format; false when it cannot be created.
  bool useFormat(const AudioFormat& format) {
    if (file_ && format == format_) return true;
    close();
    file_ = std::fopen(numberedPath(path_, number_ + 1).c_str(), "wb");
    if (!file_) return false;
    std::setvbuf(file_, nullptr, _IONBF, 0);  // the pieces are gathered here
    ++number_;
    format_ = format;
    dataBytes_ = 0;
    reserved_ = 0;
    pending_.clear();
    pending_.reserve(kWritePiece);
    idleSince_.reset();  // a new file begins with its first sound
    writeHeader();
    return true;
  }

  // The header with the sizes written so far, and everything on disk.
  void writeHeader() {
    if (!file_) return;
    writePending();
    const std::uint16_t blockAlign =
        static_cast<std::uint16_t>(format_.channels * (format_.bitsPerSample / 8));
    std::uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put32(h + 4, dataBytes_ + 36);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, format_.channels);
    put32(h + 24, format_.sampleRate);
    put32(h + 28, format_.sampleRate * blockAlign);
    put16(h + 32, blockAlign);
    put16(h + 34, format_.bitsPerSample);
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    put32(h + 40, dataBytes_);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, file_);
    std::fseek(file_, 0, SEEK_END);
    headerWritten_ = now();
  }

  // The bytes of a buffer, after the silence a device would have played since the last one.
  void play(const std::uint8_t* data, std::size_t length) {
    const Clock::time_point start = now();
    if (idleSince_ && start - *idleSince_ >= kShortestPause) appendSilence(std::min<Clock::duration>(start - *idleSince_, kLongestPause));
    append(data, length);
    idleSince_ = now();  // reported done at once: the device is idle from here
    if (*idleSince_ - headerWritten_ >= kHeaderInterval) writeHeader();
  }

 private:
  void appendSilence(Clock::duration length) {
    const auto frameBytes = static_cast<std::size_t>(std::max(1, format_.channels * (format_.bitsPerSample / 8)));
    const auto frames = std::chrono::duration_cast<std::chrono::microseconds>(length).count() * format_.sampleRate / 1000000;
    const auto silent = static_cast<std::uint8_t>(format_.bitsPerSample == 8 ? 128 : 0);
    gather(static_cast<std::size_t>(frames) * frameBytes,
           [&](std::size_t, std::size_t piece) { pending_.insert(pending_.end(), piece, silent); });
  }

  void append(const std::uint8_t* data, std::size_t length) {
    gather(length, [&](std::size_t at, std::size_t piece) { pending_.insert(pending_.end(), data + at, data + at + piece); });
  }

  // Adds length bytes (as many as the RIFF length can still count), put(at, piece) adding each
  // piece of them; every full piece is written.
  template <typename Put>
  void gather(std::size_t length, Put put) {
    length = room(length);
    for (std::size_t at = 0; at < length;) {
      const std::size_t piece = std::min(length - at, kWritePiece - pending_.size());
      put(at, piece);
      at += piece;
      if (pending_.size() >= kWritePiece) writePending();
    }
  }

  // Of length bytes, those the RIFF length can still count.
  std::size_t room(std::size_t length) const {
    if (!file_) return 0;
    return std::min<std::size_t>(length, kMaxData - dataBytes_ - pending_.size());
  }

  void writePending() {
    if (pending_.empty()) return;
    const long long end = 44 + static_cast<long long>(dataBytes_) + static_cast<long long>(pending_.size());
    for (; reserved_ < end; reserved_ += kReserve) reserveBlocks(file_, reserved_, kReserve);
    dataBytes_ += static_cast<std::uint32_t>(std::fwrite(pending_.data(), 1, pending_.size(), file_));
    pending_.clear();
  }

  void close() {
    if (!file_) return;
    writeHeader();
    releaseUnfilledBlocks(file_);
    std::fclose(file_);
    file_ = nullptr;
  }

  std::string path_;
  std::FILE* file_ = nullptr;
  AudioFormat format_;
  std::uint32_t dataBytes_ = 0;  // on disk, after the header
  std::vector<std::uint8_t> pending_;  // the bytes after those, not yet written
  long long reserved_ = 0;  // the file's blocks taken up to this offset
  int number_ = 0;
  std::optional<Clock::time_point> idleSince_;
  Clock::time_point headerWritten_;
};

class CaptureDevice final : public Device {
 public:
  CaptureDevice(CaptureFile& file, Notify notify) : file_(file), notify_(std::move(notify)) {}
  ~CaptureDevice() override { file_.writeHeader(); }
  void write(const std::uint8_t* data, std::size_t length, std::intptr_t tag) override {
    file_.play(data, length);
    notify_(tag);
  }
  void reset() override { file_.writeHeader(); }

 private:
  CaptureFile& file_;
  Notify notify_;
};

class CaptureBackend final : public Backend {
 public:
  explicit CaptureBackend(std::string path) : file_(std::move(path)) {}
  const char* name() const override { return "wav"; }
  bool playsInRealTime() const override { return false; }
  int deviceCount() override { return static_cast<int>(simulatedDeviceNames().size()); }
  std::string deviceName(int id) override {
    return simulatedDeviceNames()[static_cast<std::size_t>(id)];
  }
  std::unique_ptr<Device> open(int, const AudioFormat& format, Notify notify,
                               int& error) override {
    if (!file_.useFormat(format)) {
      error = AUDIO_ERR_NODRIVER;
      return nullptr;
    }
    return std::make_unique<CaptureDevice>(file_, std::move(notify));
  }
  void playLoop(const WaveImage&) override {}
  void stopLoop() override {}
  void bell() override {}

 private:
  CaptureFile file_;  // outlives its devices: the front closes them before the backend
};

}  // namespace

std::unique_ptr<Backend> makeCaptureBackend(const std::string& path) {
  return std::make_unique<CaptureBackend>(path);
}

}  // namespace korali::platform::audio

namespace korali::platform::testing {

void setCaptureClock(std::function<std::chrono::steady_clock::time_point()> clock) {
  audio::testClock = std::move(clock);
}

}  // namespace korali::platform::testing
