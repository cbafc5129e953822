// The SAPI 4 voice's engine on Windows: the runtime's (platform/sapi4). What its sinks were
// told reaches the voice's sinks on the main thread, when the voice looks at its progress.
#include "platform/sapi4/Sapi4Runtime.h"
#include "sapi/Sapi4Engine.h"

namespace korali {
namespace {

namespace sapi4 = platform::sapi4;

// Adapts the platform's free functions to the engine interface, holding only the two sink pointers
// itself. It doesn't own the sinks, so they must outlive it.
class RuntimeEngine final : public Sapi4Engine {
 public:
  ~RuntimeEngine() override { sapi4::release(); }

  std::vector<std::string> modes() override { return sapi4::modes(); }

  bool select(std::size_t mode, const std::string& outputFile, int device, TTSNotifySink& sink) override {
    sink_ = &sink;
    return sapi4::select(mode, outputFile, device);
  }

  void speedSet(int speed) override { sapi4::speedSet(speed); }
  // The cast keeps the 16 bits as they are: a pitch of -1 goes over as 65535.
  void pitchSet(std::int16_t pitch) override { sapi4::pitchSet(static_cast<std::uint16_t>(pitch)); }

  int textData(const char* data, std::size_t length, TTSBufNotifySink& sink) override {
    bufSink_ = &sink;
    // The runtime's own error code is dropped here; callers can only tell 0 from 1.
    return sapi4::textData(data, length) == 0 ? 0 : 1;
  }

  int audioReset() override { return sapi4::audioReset() == 0 ? 0 : 1; }

  // Drains the queued notifications in order and turns each into a sink call. The voice's pending
  // count and audio flag stand still until this runs, and a notification whose sink was never
  // given is dropped.
  void pumpAudio() override {
    for (const sapi4::Notification n : sapi4::takeNotifications()) {
      switch (n) {
        case sapi4::Notification::TextStarted:
          if (bufSink_) bufSink_->TextDataStarted();
          break;
        case sapi4::Notification::TextDone:
          if (bufSink_) bufSink_->TextDataDone();
          break;
        case sapi4::Notification::AudioStarted:
          if (sink_) sink_->AudioStart();
          break;
        case sapi4::Notification::AudioStopped:
          if (sink_) sink_->AudioStop();
          break;
      }
    }
  }

  void flush() override { sapi4::flush(); }

 private:
  TTSNotifySink* sink_ = nullptr;
  TTSBufNotifySink* bufSink_ = nullptr;
};

}  // namespace

std::unique_ptr<Sapi4Engine> makeSystemEngine() { return std::make_unique<RuntimeEngine>(); }

}  // namespace korali
