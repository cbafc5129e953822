// The SAPI 4 engine in this process: espeak-ng's voices as the modes, its samples queued on
// our own sound device (the WAV player's) as they are made, or written to a WAV file.
// Synthesis runs on the main thread inside textData, which keeps pumping messages and stops
// at a pending key; the sound then plays in the background.
#include <algorithm>
#include <deque>
#include <fstream>

#include "console/Console.h"
#include "platform/audio/Audio.h"
#include "platform/espeak/Espeak.h"
#include "sapi/Sapi4Engine.h"

namespace korali {
namespace {

namespace espeak = platform::espeak;

// Sound made ahead of what has been heard is held to this many seconds, so that a very long
// text does not keep all its samples in memory.
constexpr std::size_t kAheadSeconds = 30;

std::vector<espeak::Voice> engineModes() {
  std::vector<espeak::Voice> modes;
  for (auto& v : espeak::voices()) {
    // Those need voice packages from elsewhere.
    if (!v.identifier.starts_with("mb/")) modes.push_back(std::move(v));
  }
  std::stable_partition(modes.begin(), modes.end(), [](const espeak::Voice& v) { return v.language == "pt-br"; });
  return modes;
}

void putLe(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(value >> (8 * i) & 0xFF));
}

class EspeakEngine final : public Sapi4Engine, espeak::Receiver {
 public:
  ~EspeakEngine() override {
    if (device_ != 0) platform::closeAudioDevice(device_);
  }

  std::vector<std::string> modes() override {
    if (modes_.empty() && espeak::start()) modes_ = engineModes();
    std::vector<std::string> names;
    for (const auto& m : modes_) names.push_back(m.name);
    return names;
  }

  bool select(std::size_t mode, const std::string& outputFile, int device, TTSNotifySink& sink) override {
    if (mode >= modes_.size() || !espeak::selectVoice(modes_[mode].identifier)) return false;
    sink_ = &sink;
    const platform::AudioFormat format{espeak::sampleRate(), 16, 1};
    if (!outputFile.empty()) {
      file_.open(outputFile, std::ios::binary | std::ios::trunc);
      writeFileHeader();
      return file_.good();
    }
    return platform::openAudioDevice(device, format, 0, device_) == platform::AUDIO_OK;
  }

  void speedSet(int speed) override { espeak::setRate(speed); }
  void pitchSet(std::int16_t pitch) override { espeak::setPitch(pitch); }

  int textData(const char* data, std::size_t length, TTSBufNotifySink& sink) override {
    sink.TextDataStarted();
    const bool taken = espeak::synthesise(std::string(data, length > 0 ? length - 1 : 0), *this);
    sink.TextDataDone();
    if (file_.is_open()) writeFileHeader();
    return taken ? 0 : 1;
  }

  int audioReset() override {
    if (device_ != 0) platform::resetAudioDevice(device_);
    queued_.clear();
    queuedSamples_ = 0;
    sink_->AudioStop();
    return 0;
  }

  // A buffer the device reported done is off the queue; the last one ends the audio.
  void pumpAudio() override {
    if (queued_.empty()) return;
    while (!queued_.empty() && platform::unprepareAudioBuffer(device_, queued_.front().tag) == platform::AUDIO_OK) {
      queuedSamples_ -= queued_.front().samples.size();
      queued_.pop_front();
    }
    if (queued_.empty()) sink_->AudioStop();
  }

  void flush() override {
    if (!file_.is_open()) return;
    writeFileHeader();
    file_.close();
  }

 private:
  struct Chunk {
    std::vector<std::int16_t> samples;
    std::intptr_t tag;
  };

  bool samples(const std::int16_t* data, std::size_t count) override {
    if (file_.is_open()) {
      file_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count * 2));
      fileSamples_ += count;
      return true;
    }
    while (queuedSamples_ > kAheadSeconds * espeak::sampleRate()) {
      if (console::keyPressed()) return false;
      console::sleepAndPump(20);
      pumpAudio();
    }
    if (console::keyPressed()) return false;
    if (queued_.empty()) sink_->AudioStart();
    queued_.push_back({std::vector<std::int16_t>(data, data + count), nextTag_++});
    queuedSamples_ += count;
    const Chunk& chunk = queued_.back();
    platform::writeAudioBuffer(device_, chunk.samples.data(), count * 2, chunk.tag);
    return true;
  }

  bool clauseEnded() override { return file_.is_open() || !console::keyPressed(); }

  // The header says how much has been written so far, so the file is whole at every step.
  void writeFileHeader() {
    const auto dataBytes = static_cast<std::uint32_t>(fileSamples_ * 2);
    const std::uint32_t rate = espeak::sampleRate();
    file_.seekp(0);
    file_.write("RIFF", 4);
    putLe(file_, 36 + dataBytes, 4);
    file_.write("WAVEfmt ", 8);
    putLe(file_, 16, 4);
    putLe(file_, 1, 2);
    putLe(file_, 1, 2);
    putLe(file_, rate, 4);
    putLe(file_, rate * 2, 4);
    putLe(file_, 2, 2);
    putLe(file_, 16, 2);
    file_.write("data", 4);
    putLe(file_, dataBytes, 4);
    file_.seekp(0, std::ios::end);
  }

  std::vector<espeak::Voice> modes_;
  TTSNotifySink* sink_ = nullptr;
  platform::AudioDevice device_ = 0;
  std::deque<Chunk> queued_;
  std::size_t queuedSamples_ = 0;
  std::intptr_t nextTag_ = 1;
  std::ofstream file_;
  std::size_t fileSamples_ = 0;
};

}  // namespace

std::unique_ptr<Sapi4Engine> makeEspeakEngine() { return std::make_unique<EspeakEngine>(); }
std::unique_ptr<Sapi4Engine> makeSystemEngine() { return makeEspeakEngine(); }

}  // namespace korali
