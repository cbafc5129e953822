// korali-voice-builder DIPHONE_FOLDER LETTERS_FOLDER WORK_FOLDER RULE_FILE ESPEAK_DATA
// Generates the built-in voice from espeak-ng: the diphone database DIFONES2.IND/.DIF in
// DIPHONE_FOLDER and every clip in LETTERS_FOLDER. The same input gives the same bytes.
#include "voice/EspeakVoice.h"
#include "voice/Inventory.h"
#include "voice/SoundShaping.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

using namespace korali::voice;
namespace fs = std::filesystem;

// Units are said quickly and flat, so that joined syllables keep the pace and the pitch of
// espeak-ng's own sentences; clips are whole words and keep the voice's intonation.
constexpr VoiceSettings unitVoice{.rate = 250, .range = 0};
constexpr VoiceSettings clipVoice{.rate = 260, .range = 50};
constexpr double speechLevel = 0.30;  // RMS the voiced sounds are matched to, of full scale

bool writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

void putLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

bool hasVowel(const std::string& key) {
    return key.find_first_of("AEIOU", 1) != std::string::npos;
}

Samples record(const std::string& input, const VoiceSettings& settings) {
    const bool phonemes = input.starts_with("[[");
    return trimSilence(halveRate(phonemes ? speakPhonemes(input.substr(2, input.size() - 4), settings)
                                          : speakText(input, settings)));
}

// Voiced units are matched to one loudness; consonants alone take the units' middle gain,
// so that an s stays as much softer than a vowel as it is in speech.
bool writeDatabase(const fs::path& folder) {
    std::map<std::string, std::pair<Samples, double>> sounds;  // sorted by name, as the index must be
    std::vector<double> gains;
    for (const Unit& unit : voiceUnits()) {
        Samples sound = record("[[" + unit.phonemes + "]]", unitVoice);
        const double rms = rmsLevel(sound);
        if (sound.empty() || rms <= 0) {
            std::fprintf(stderr, "korali-voice-builder: no sound for %s\n", unit.key.c_str());
            return false;
        }
        if (hasVowel(unit.key)) {
            gains.push_back(speechLevel / rms);
        }
        sounds.emplace(unit.key, std::pair{std::move(sound), hasVowel(unit.key) ? speechLevel / rms : 0.0});
    }
    std::sort(gains.begin(), gains.end());
    const double consonantGain = gains[gains.size() / 2];
    std::map<std::string, double> factors;
    for (const Unit& unit : voiceUnits()) {
        factors[unit.key] = unit.cutFactor;
    }
    std::string index;
    std::string samples;
    for (auto& [key, entry] : sounds) {
        Sound8 sound = toSound8(entry.first, entry.second > 0 ? entry.second : consonantGain);
        alignCut(sound, factors[key]);
        index.push_back(static_cast<char>(key.size()));
        index += key;
        index.append(8 - key.size(), '\0');
        putLE(index, static_cast<uint32_t>(std::min<std::size_t>(sound.size(), 65535)), 2);
        putLE(index, static_cast<uint32_t>(samples.size()), 4);
        samples.append(sound.begin(), sound.begin() + std::min<std::size_t>(sound.size(), 65535));
    }
    return writeFile(folder / "DIFONES2.IND", index) && writeFile(folder / "DIFONES2.DIF", samples);
}

bool writeClips(const fs::path& folder) {
    for (const Clip& clip : letterClips()) {
        const Samples sound = record(clip.text, clipVoice);
        const double rms = rmsLevel(sound);
        if (sound.empty() || rms <= 0 || !writeFile(folder / (clip.name + ".wav"), waveFile(toSound8(sound, speechLevel / rms)))) {
            std::fprintf(stderr, "korali-voice-builder: cannot make clip %s\n", clip.name.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: korali-voice-builder DIPHONE_FOLDER LETTERS_FOLDER WORK_FOLDER RULE_FILE ESPEAK_DATA\n");
        return 2;
    }
    for (const std::string& line : unknownRuleSymbols(argv[4])) {
        std::fprintf(stderr, "korali-voice-builder: %s: phonemes without a unit: %s\n", argv[4], line.c_str());
        return 1;
    }
    std::error_code error;
    fs::create_directories(argv[1], error);
    fs::create_directories(argv[2], error);
    fs::create_directories(argv[3], error);
    if (!startEspeak(argv[5], argv[3])) {
        std::fprintf(stderr, "korali-voice-builder: espeak-ng cannot start\n");
        return 1;
    }
    const bool done = writeDatabase(argv[1]) && writeClips(argv[2]);
    stopEspeak();
    return done ? 0 : 1;
}
