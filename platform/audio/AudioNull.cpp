// The null backend: plays nothing and reports every buffer done at once. Its device list is
// empty unless a test names devices (shared with the capture backend).
#include "platform/audio/AudioBackend.h"

namespace korali::platform::audio {
namespace {

std::vector<std::string> deviceNames;

class NullDevice final : public Device {
 public:
  explicit NullDevice(Notify notify) : notify_(std::move(notify)) {}
  void write(const std::uint8_t*, std::size_t, std::intptr_t tag) override { notify_(tag); }
  void reset() override {}

 private:
  Notify notify_;
};

class NullBackend final : public Backend {
 public:
  const char* name() const override { return "null"; }
  bool playsInRealTime() const override { return false; }
  int deviceCount() override { return static_cast<int>(deviceNames.size()); }
  std::string deviceName(int id) override { return deviceNames[static_cast<std::size_t>(id)]; }
  std::unique_ptr<Device> open(int, const AudioFormat&, Notify notify, int&) override {
    return std::make_unique<NullDevice>(std::move(notify));
  }
  void playLoop(const WaveImage&) override {}
  void stopLoop() override {}
  void bell() override {}
};

}  // namespace

std::unique_ptr<Backend> makeNullBackend() { return std::make_unique<NullBackend>(); }

void setSimulatedDeviceNames(std::vector<std::string> names) { deviceNames = std::move(names); }
const std::vector<std::string>& simulatedDeviceNames() { return deviceNames; }

}  // namespace korali::platform::audio
