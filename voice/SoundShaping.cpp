/*
 * Carries speech from 16-bit samples through filtered doubles to 8-bit bytes and a WAVE image.
 * halveRate comes first, since the other steps work at the halved rate; toSound8 then applies gain
 * and fades. trimSilentEnds must follow toSound8, because it looks for bytes of exactly 128. Only
 * the filter taps are kept between calls.
 */
#include "voice/SoundShaping.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korali::voice {
namespace {

constexpr double floorLevel = 0.012;    // below this a sample counts as silence
constexpr int margin = 44;              // 4 ms kept around the speech
constexpr double peakLimit = 112.0;     // of 127: headroom below clipping

// Windowed-sinc low-pass at 5 kHz for the 2:1 decimation.
std::vector<double> lowPassTaps() {
    // 16 taps on each side and one in the centre, 33 in all, keep the filter symmetric, so it does
    // not shift the sound in time.
    constexpr int half = 16;
    std::vector<double> taps;
    double sum = 0;
    for (int i = -half; i <= half; ++i) {
        const double cutoff = 5000.0 / 22050.0;
        // At i = 0 the formula would divide zero by zero; 2 * cutoff is its limit there.
        const double sinc = i == 0 ? 2 * cutoff : std::sin(2 * std::numbers::pi * cutoff * i) / (std::numbers::pi * i);
        const double window = 0.54 + 0.46 * std::cos(std::numbers::pi * i / half);
        taps.push_back(sinc * window);
        sum += taps.back();
    }
    for (double& tap : taps) {
        // With a sum of 1 the filter leaves the level of low frequencies unchanged.
        tap /= sum;
    }
    return taps;
}

}  // namespace

// 11025 is 0x2B11, so two bytes give 0x11 and then 0x2B. `bytes` must not exceed 4, as a shift by
// 32 or more is undefined.
void putLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// Output k is centred on raw sample 2k, which is why unit cutting can halve espeak-ng's phone
// positions. Samples beyond either end count as zero.
Samples halveRate(const std::vector<int16_t>& raw) {
    static const std::vector<double> taps = lowPassTaps();
    const int half = static_cast<int>(taps.size() / 2);
    const int n = static_cast<int>(raw.size());
    Samples out;
    out.reserve(raw.size() / 2);
    for (int centre = 0; centre < n; centre += 2) {
        double acc = 0;
        for (int t = -half; t <= half; ++t) {
            const int i = centre + t;
            if (i >= 0 && i < n) {
                acc += taps[t + half] * raw[i];
            }
        }
        out.push_back(acc / 32768.0);
    }
    return out;
}

Samples trimSilence(const Samples& sound) {
    const auto loud = [](double s) { return std::abs(s) > floorLevel; };
    const auto first = std::find_if(sound.begin(), sound.end(), loud);
    if (first == sound.end()) {
        return {};
    }
    // base() of the reverse iterator points just past the last loud sample, which makes `end`
    // exclusive.
    const auto last = std::find_if(sound.rbegin(), sound.rend(), loud).base();
    const long begin = std::max(0L, static_cast<long>(first - sound.begin()) - margin);
    const long end = std::min(static_cast<long>(sound.size()), static_cast<long>(last - sound.begin()) + margin);
    return Samples(sound.begin() + begin, sound.begin() + end);
}

double rmsLevel(const Samples& sound) {
    double sum = 0;
    for (double s : sound) {
        sum += s * s;
    }
    return sound.empty() ? 0 : std::sqrt(sum / static_cast<double>(sound.size()));
}

double peakLevel(const Samples& sound) {
    double peak = 0;
    for (double s : sound) {
        peak = std::max(peak, std::abs(s));
    }
    return peak;
}

double unclippedGain(const Samples& sound) {
    const double peak = peakLevel(sound);
    // A peak of 0.5 allows a gain of about 1.76. Silence gives 0, which avoids a division by zero.
    return peak > 0 ? peakLimit / 127.0 / peak : 0;
}

Sound8 toSound8(const Samples& sound, double gain, long fadeIn, long fadeOut) {
    // The cap keeps the loudest sample within 112 steps of 128, so bytes run from 16 to 240.
    const double scale = std::min(gain, unclippedGain(sound)) * 127.0;
    const long n = static_cast<long>(sound.size());
    // Each fade gets at most half the sound, so the two never overlap. A fade of 0 skips its
    // branch and its division.
    fadeIn = std::min(fadeIn, n / 2);
    fadeOut = std::min(fadeOut, n / 2);
    Sound8 out(sound.size());
    for (long i = 0; i < n; ++i) {
        double envelope = 1.0;
        if (i < fadeIn) {
            envelope = static_cast<double>(i) / fadeIn;
        } else if (i >= n - fadeOut) {
            envelope = static_cast<double>(n - 1 - i) / fadeOut;
        }
        out[i] = static_cast<uint8_t>(std::clamp(std::lround(128 + scale * envelope * sound[i]), 1L, 254L));
    }
    return out;
}

void trimSilentEnds(Sound8& sound, bool keepStart) {
    // A fade-out brings the last sample to exactly 128, so at least that one goes.
    while (!sound.empty() && sound.back() == 128) {
        sound.pop_back();
    }
    const auto start = keepStart ? sound.begin() : std::find_if(sound.begin(), sound.end(), [](uint8_t s) { return s != 128; });
    sound.erase(sound.begin(), start);
}

std::string waveFile(const Sound8& sound) {
    std::string out = "RIFF";
    // 36 is the 44-byte header less the 8 bytes up to the end of this field.
    putLittleEndian(out, static_cast<uint32_t>(36 + sound.size()), 4);
    out += "WAVEfmt ";
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2);       // PCM
    putLittleEndian(out, 1, 2);       // mono
    putLittleEndian(out, 11025, 4);
    putLittleEndian(out, 11025, 4);   // bytes per second
    putLittleEndian(out, 1, 2);       // block alignment
    putLittleEndian(out, 8, 2);       // bits per sample
    out += "data";
    putLittleEndian(out, static_cast<uint32_t>(sound.size()), 4);
    out.append(sound.begin(), sound.end());
    return out;
}

}  // namespace korali::voice

