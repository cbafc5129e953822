// The WAV player's own cost on the null sound device: queuing one 8 KB piece of the
// built-in voice's sound, and shortening one such piece.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <vector>

#include "console/Console.h"
#include "console/ConsoleTesting.h"
#include "platform/audio/AudioTesting.h"
#include "sound/WavPlayer.h"

namespace {

std::vector<unsigned char> voiceSound(std::size_t n) {
  std::vector<unsigned char> out(n);
  // One sample in every 100 is a peak of 230 over a flat 120 (indexes 50, 150, 250 and so on), so
  // 8192 samples hold 82 peaks, about 110 a second at 11025 Hz.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(i % 100 == 50 ? 230 : 120);
  return out;
}

void BM_PlayPcmOneBuffer(benchmark::State& state) {
  setenv("KORALI_CONSOLE", "headless", 1);
  korali::console::consoleStart();
  korali::console::testing::useInProcessKeys();
  korali::platform::testing::selectAudioBackend("null");
  korali::wavPlayerStart();
  const std::vector<unsigned char> piece = voiceSound(8192);
  for (auto _ : state) {
    korali::playPcm(piece.data(), piece.size(), 11025, 8, 1);
    // Polls until the piece is no longer playing, so that the next iteration does not queue behind
    // it; this wait is part of the measured time.
    while (korali::isPlaying()) {
    }
  }
  korali::wavPlayerStop();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * piece.size()));
}
BENCHMARK(BM_PlayPcmOneBuffer);

void BM_ShortenSpeech(benchmark::State& state) {
  const std::vector<unsigned char> original = voiceSound(8192);
  std::vector<unsigned char> piece;
  for (auto _ : state) {
    // Shortening gets a writable pointer, so each pass starts from a fresh copy; the copy is timed
    // too, but reuses the vector's storage after the first pass.
    piece = original;
    benchmark::DoNotOptimize(korali::shortenSpeech(piece.data(), piece.size(), 8, 11025));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * original.size()));
}
BENCHMARK(BM_ShortenSpeech);

}  // namespace
