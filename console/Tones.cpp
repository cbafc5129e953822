/*
 * Builds a short WAV image in memory and hands it to the platform's looping player. The image is
 * kept in toneImage, and whether that vector is empty also records whether a tone is playing.
 * startTone goes through stopTone first when one is, so at most one tone loops at a time.
 */
#include "console/Tones.h"

#include "console/Console.h"
#include "platform/audio/Audio.h"

namespace korali::console {
namespace {

constexpr std::uint32_t kRate = 11025;
constexpr std::size_t kHeader = 44;
constexpr std::size_t kImageSize = 11071;  // the header, one second of samples, two spare bytes

std::vector<std::uint8_t> toneImage;  // the image that plays; empty when none

void put32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put16(std::vector<std::uint8_t>& image, std::size_t at, std::uint16_t value) {
  image[at] = static_cast<std::uint8_t>(value);
  image[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putTag(std::vector<std::uint8_t>& image, std::size_t at, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(tag[i]);
}

void writeHeader(std::vector<std::uint8_t>& image, std::uint32_t dataLength) {
  putTag(image, 0, "RIFF");
  // The RIFF length leaves out the first 8 bytes of the image: 44 header bytes less 8 give 36.
  put32(image, 4, dataLength + 36);
  putTag(image, 8, "WAVE");
  putTag(image, 12, "fmt ");
  put32(image, 16, 16);
  put16(image, 20, 1);       // PCM
  put16(image, 22, 1);       // mono
  put32(image, 24, kRate);
  put32(image, 28, kRate);   // bytes per second
  put16(image, 32, 1);       // block align
  put16(image, 34, 8);       // bits per sample
  putTag(image, 36, "data");
  put32(image, 40, dataLength);
}

}  // namespace

std::vector<std::uint8_t> buildToneImage(std::uint16_t hertz) {
  if (hertz == 0) return {};
  std::vector<std::uint8_t> image(kImageSize, 0);
  const std::size_t period = kRate / hertz;
  const std::size_t half = period / 2;
  // Periods start at whole-sample positions of the exact period, so the pitch stays true.
  auto start = [hertz](std::size_t n) { return kHeader + n * kRate / hertz; };
  std::size_t n = 0;
  for (; start(n) + period <= kRate; ++n) {
    const std::size_t s = start(n);
    std::fill_n(image.begin() + s, half + 1, 96);
    // The upper half runs one sample past the period, to fill the gap when the next start falls
    // one sample later. At 440 Hz the period is 25, but n = 17 starts at sample 425 and n = 18 at
    // 451, so sample 450 needs it. Otherwise the next period overwrites it.
    std::fill_n(image.begin() + s + half, period - half + 1, 160);
  }
  const std::size_t end = start(n);
  image[end - 1] = 128;
  writeHeader(image, static_cast<std::uint32_t>(end - kHeader));
  image.resize(end);
  return image;
}

void startTone(std::uint16_t hertz) {
  // The player was given a pointer into toneImage, so the loop must end before the vector is
  // replaced.
  if (!toneImage.empty()) stopTone();
  toneImage = buildToneImage(hertz);
  if (!toneImage.empty()) platform::playLoopingSound(toneImage.data(), toneImage.size());
}

void stopTone() {
  if (toneImage.empty()) return;
  platform::stopLoopingSound();
  toneImage.clear();
}

void playTone(std::uint16_t hertz) {
  startTone(hertz);
  sleepAndPump(200);
  stopTone();
}

}  // namespace korali::console
