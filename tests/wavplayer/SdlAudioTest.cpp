// The SDL backend on SDL's own test drivers: "dummy" plays at real-time pace and reports
// every buffer done from its audio thread; a driver that cannot open falls back to null.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioTesting.h"

#include "tests/support/Environment.h"

namespace korali::platform {
namespace {

using testing::AudioCall;

constexpr WindowHandle kWindow = 5;
const AudioFormat kVoice{11025, 8, 1};

// The done notices for `count` buffers; gives up after a generous while, so that a
// backend that never reports fails the test instead of hanging it.
std::vector<std::intptr_t> waitForDone(std::size_t count) {
  std::vector<std::intptr_t> tags;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (tags.size() < count && std::chrono::steady_clock::now() < giveUp) {
    Message m;
    if (peekMessage(m, 0, true)) {
      if (m.message == kMmWomDone && m.window == kWindow) tags.push_back(m.lParam);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return tags;
}

class SdlAudio : public ::testing::Test {
 protected:
  void useDriver(const char* driver) {
    korali::testing::setEnvironment("SDL_AUDIODRIVER", driver);
    ASSERT_TRUE(testing::selectAudioBackend("sdl"));
    clearMessages();
    testing::startAudioRecording();
  }
  void TearDown() override { testing::selectAudioBackend("null"); }
};

TEST_F(SdlAudio, DummyDriverReportsEveryBufferDoneInOrder) {
  useDriver("dummy");
  ASSERT_EQ(testing::audioBackendName(), "sdl");
  AudioDevice device = 0;
  ASSERT_EQ(openAudioDevice(AUDIO_MAPPER, kVoice, kWindow, device), AUDIO_OK);
  ASSERT_EQ(testing::audioEvents(AudioCall::Open).at(0).backend, "sdl");
  const std::vector<std::uint8_t> tenth(1102, 128);
  for (std::intptr_t tag : {1, 2, 3}) {
    ASSERT_EQ(writeAudioBuffer(device, tenth.data(), tenth.size(), tag), AUDIO_OK);
  }
  EXPECT_EQ(waitForDone(3), (std::vector<std::intptr_t>{1, 2, 3}));
  EXPECT_EQ(unprepareAudioBuffer(device, 3), AUDIO_OK);
  closeAudioDevice(device);
}

TEST_F(SdlAudio, ResetReportsTheQueuedBuffersAtOnce) {
  useDriver("dummy");
  AudioDevice device = 0;
  ASSERT_EQ(openAudioDevice(AUDIO_MAPPER, AudioFormat{22050, 16, 2}, kWindow, device), AUDIO_OK);
  const std::vector<std::uint8_t> tenSeconds(22050 * 4 * 10, 0);
  writeAudioBuffer(device, tenSeconds.data(), tenSeconds.size(), 1);
  writeAudioBuffer(device, tenSeconds.data(), tenSeconds.size(), 2);
  EXPECT_EQ(unprepareAudioBuffer(device, 2), AUDIO_ERR_STILLPLAYING);
  resetAudioDevice(device);
  EXPECT_EQ(testing::audioEvents(AudioCall::Reset).at(0).pending, 2u);
  std::vector<std::intptr_t> tags;
  Message m;
  while (peekMessage(m, kWindow, true)) tags.push_back(m.lParam);
  EXPECT_EQ(tags, (std::vector<std::intptr_t>{1, 2}));
  EXPECT_EQ(unprepareAudioBuffer(device, 2), AUDIO_OK);
  closeAudioDevice(device);
}

TEST_F(SdlAudio, LoopingSoundAndBellPlayOnTheDummyDriver) {
  useDriver("dummy");
  const std::uint8_t square[48] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E',
                                   'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                   0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0,
                                   'd', 'a', 't', 'a', 4, 0, 0, 0, 96, 96, 160, 160};
  playLoopingSound(square, sizeof square);
  playBell();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the callbacks run
  stopLoopingSound();
  EXPECT_EQ(testing::audioEvents(AudioCall::LoopStart).at(0).format.sampleRate, 11025u);
}

// Both ways a machine without sound shows itself: no driver starts, or the device will not
// open. Sound goes to the null backend and every buffer is still reported done.
TEST_F(SdlAudio, WithoutADeviceFallsBackToNullAndGoesOn) {
  korali::testing::setEnvironment("SDL_DISKAUDIOFILE", "/nonexistent-korali-dir/out.raw");
  for (const char* driver : {"no-such-driver", "disk"}) {
    useDriver(driver);
    AudioDevice device = 0;
    ASSERT_EQ(openAudioDevice(AUDIO_MAPPER, kVoice, kWindow, device), AUDIO_OK) << driver;
    EXPECT_EQ(testing::audioEvents(AudioCall::Open).at(0).backend, "null") << driver;
    const std::uint8_t byte = 128;
    writeAudioBuffer(device, &byte, 1, 9);
    Message m;
    ASSERT_TRUE(peekMessage(m, kWindow, true)) << driver;
    EXPECT_EQ(m.lParam, 9);
    closeAudioDevice(device);
  }
}

}  // namespace
}  // namespace korali::platform
