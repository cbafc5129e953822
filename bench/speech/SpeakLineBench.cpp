// How soon a line starts to sound: the time from speakLine to the moment its first sound
// image is handed to the WAV player, which queues the first buffer at once. Built-in voice
// on the test voice (every unit found) and, when it has been built, on the installed voice;
// null sound device, headless console. The line's text goes to a stream that drops it: the
// headless console would print every line among the results, and a screen write is not
// what delays the first sound.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <streambuf>

#include "diphone/DiphoneSynth.h"
#include "platform/system/Paths.h"
#include "speech/Modules.h"
#include "speech/SpeechOut.h"
#include "tests/speech/VoiceFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLine = "Rede segura encontrada com sinal forte";

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void timeFirstBuffers(benchmark::State& state) {
  korali::startModules();
  korali::speechStart(0, "");
  Clock::time_point firstImage;
  bool seen = false;
  korali::setSoundImageObserver([&](const unsigned char*, std::size_t) {
    if (!seen) firstImage = Clock::now();
    seen = true;
  });
  NullBuffer quiet;
  std::streambuf* screen = std::cout.rdbuf(&quiet);
  for (auto _ : state) {
    seen = false;
    const Clock::time_point start = Clock::now();
    korali::speakLine(kLine);
    if (!seen) {
      state.SkipWithError("nothing was played");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(firstImage - start).count());
  }
  std::cout.rdbuf(screen);
  korali::setSoundImageObserver({});
  korali::speechFinish();
  korali::stopModules();
}

void testVoice(benchmark::State& state) {
  korali::testing::VoiceFixture voice;
  voice.writeSettings(korali::testing::VoiceFixture::voiceSettings());
  // The keys of the line as the fixture's rules cut it.
  voice.writeVoice({"$REDE", "$SEGURA", "$ENCONTR", "$A", "$D", "$CO", "$M", "$SINA", "$L", "$FORTE"});
  timeFirstBuffers(state);
}

// The voice of the build's data root, in its default folders.
void installedVoice(benchmark::State& state) {
  korali::testing::VoiceFixture voice;
  const std::string root = korali::platform::dataRoot();
  if (!korali::platform::fileExists(root + "/lumira/som/difones/DIFONES2.IND")) {
    state.SkipWithError("the voice has not been built");
    return;
  }
  setenv("KORALI_DRIVE_C", root.c_str(), 1);
  voice.writeSettings(
      "[TRADUTOR]\r\ndirLetras=c:\\lumira\\som\\letras\r\nDIRDIFONES=c:\\lumira\\som\\difones\r\n");
  timeFirstBuffers(state);
}

BENCHMARK(testVoice)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(installedVoice)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
