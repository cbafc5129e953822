// The system's speech service that the SAPI 5 voice's common cases run against, one per test
// suite: a private speech-dispatcher on Linux, the fake in-process COM voice on Windows.
#pragma once

#include <memory>
#include <string>

namespace korali::testing {

class SystemVoiceService {
 public:
  virtual ~SystemVoiceService() = default;
  virtual bool ready() const = 0;
  virtual int textsSpoken() const = 0;  // texts the service has taken to speak so far
  // Makes it the service the voice finds, with the program's settings in configHome.
  virtual void serve(const std::string& configHome) const = 0;
};

std::unique_ptr<SystemVoiceService> startSystemVoiceService();

}  // namespace korali::testing
