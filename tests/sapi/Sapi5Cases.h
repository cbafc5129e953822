// What the SAPI 5 voice's cases share, whichever service stands behind the voice.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "console/Console.h"
#include "platform/messages/MessageQueue.h"
#include "platform/system/Text.h"
#include "sapi/Sapi5Voice.h"
#include "tests/sapi/SystemVoiceService.h"

namespace korali::testing {

// A text that keeps the service's voice busy for seconds, also with sound that is not paced.
inline std::string longSpeech(int sentences) {
  std::string text;
  for (int i = 0; i < sentences; ++i) text += "Rede segura, sinal de setenta por cento, autenticação aberta. ";
  return text;
}

// The front door's settings for a system voice of this server type, at this rate.
inline std::string systemVoiceSettings(const std::string& type, const std::string& rate = "0") {
  return "SAPI=S\r\n[SERVFALA]\r\nVOZ=1\r\nTIPOSAPI=" + type + "\r\nVELOCIDADE=" + rate + "\r\n";
}

// The reason the voice gives for not being heard holds these words.
inline bool troubleSays(const Sapi5Instance& instance, const char* utf8Words) {
  return sapi5Trouble(instance).find(platform::cp1252(utf8Words)) != std::string::npos;
}

// Polls as the dispatcher does, up to the limit; the time it took for speech to end.
inline std::chrono::steady_clock::duration timeToEnd(const Sapi5Instance& instance, std::chrono::milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  while (sapi5IsSpeaking(instance) && std::chrono::steady_clock::now() - start < limit) console::sleepAndPump(10);
  return std::chrono::steady_clock::now() - start;
}

// The wake-ups the voice posted to the console while it spoke, taken off the queue.
inline int postedStillSpeaking() {
  int count = 0;
  platform::Message m;
  while (platform::peekMessage(m, 0, true)) count += m.message == 2980;
  return count;
}

// The two instances against a headless console and a service of the suite's own.
class Sapi5 : public ::testing::TestWithParam<const Sapi5Instance*> {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite() { service.reset(); }
  void SetUp() override { ASSERT_TRUE(service->ready()); }
  void TearDown() override {
    sapi5Stop(instance());
    sapi5Finish(instance());
  }

  const Sapi5Instance& instance() const { return *GetParam(); }
  bool endsWithin(std::chrono::milliseconds limit) { return timeToEnd(instance(), limit) < limit; }

  static std::unique_ptr<SystemVoiceService> service;
};

std::string sapi5InstanceName(const ::testing::TestParamInfo<const Sapi5Instance*>& info);

}  // namespace korali::testing
