// korali-voice-builder DIPHONE_FOLDER LETTERS_FOLDER WORK_FOLDER RULE_FILE ESPEAK_DATA
// Generates the built-in voice from espeak-ng: the diphone database DIFONES2.IND/.DIF in
// DIPHONE_FOLDER and every clip in LETTERS_FOLDER. The same input gives the same bytes.
#include "voice/EspeakVoice.h"
#include "voice/Inventory.h"
#include "voice/SoundShaping.h"
#include "voice/UnitCutting.h"
#include "tools/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using namespace korali::voice;
namespace fs = std::filesystem;

// Units are said at a normal pace with the voice's own pitch movement: said fast or flat
// they lose the consonants; clips are whole words and keep the voice's intonation.
constexpr VoiceSettings unitVoice{.rate = 200, .range = 50};
constexpr VoiceSettings clipVoice{.rate = 260, .range = 50};
constexpr long clipFade = 33;         // 3 ms: clips begin and end in silence
constexpr long unitFadeIn = 11;       // 1 ms; a stop's burst follows its silent closure unfaded
constexpr long unitFadeOut = 22;      // 2 ms

bool writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

bool hasVowel(const std::string& key) {
    return key.find_first_of("AEIOU", 1) != std::string::npos;
}

Samples record(const std::string& input, const VoiceSettings& settings) {
    const bool phonemes = input.starts_with("[[");
    return trimSilence(halveRate(phonemes ? speakPhonemes(input.substr(2, input.size() - 4), settings).samples
                                          : speakText(input, settings)));
}

struct Recorded {
    Unit unit;
    UnitSound sound;
};

// The level of the unit's sound itself, its closure left out.
double soundLevel(const UnitSound& unit) {
    return rmsLevel(Samples(unit.sound.begin() + static_cast<long>(unit.closure), unit.sound.end()));
}

// Units keep espeak-ng's own levels under one gain, the largest that clips none. Matched one
// by one to one loudness, syllables lost their natural differences (an i softer than an a, the
// vowel after a long consonant made louder) and were understood less well.
double commonGain(const std::vector<Recorded>& units) {
    double gain = 1e9;
    for (const Recorded& entry : units) {
        gain = std::min(gain, unclippedGain(entry.sound.sound));
    }
    return gain;
}

// The voiced units' middle level under the gain: the level the clips are matched to.
double middleLevel(const std::vector<Recorded>& units, double gain) {
    std::vector<double> levels;
    for (const Recorded& entry : units) {
        if (hasVowel(entry.unit.key)) {
            levels.push_back(gain * soundLevel(entry.sound));
        }
    }
    std::nth_element(levels.begin(), levels.begin() + static_cast<long>(levels.size() / 2), levels.end());
    return levels[levels.size() / 2];
}

bool writeDatabase(const fs::path& folder, double& speechLevel) {
    std::vector<Recorded> units;
    for (Unit& unit : voiceUnits()) {
        UnitSound sound = recordUnit(unit.phonemes, unitVoice);
        if (soundLevel(sound) <= 0) {
            std::fprintf(stderr, "korali-voice-builder: no sound for %s\n", unit.key.c_str());
            return false;
        }
        units.push_back({std::move(unit), std::move(sound)});
    }
    const double gain = commonGain(units);
    speechLevel = middleLevel(units, gain);
    // The index is searched by bisection: names in byte order.
    std::sort(units.begin(), units.end(), [](const Recorded& a, const Recorded& b) { return a.unit.key < b.unit.key; });
    std::string index;
    std::string samples;
    for (const Recorded& entry : units) {
        const std::string& key = entry.unit.key;
        Sound8 sound = toSound8(entry.sound.sound, gain, entry.sound.closure > 0 ? 0 : unitFadeIn, unitFadeOut);
        trimSilentEnds(sound, entry.sound.closure > 0);
        if (sound.size() > 65535) {  // the index holds 16-bit sample counts
            std::fprintf(stderr, "korali-voice-builder: %s is too long\n", key.c_str());
            return false;
        }
        index.push_back(static_cast<char>(key.size()));
        index += key;
        index.append(8 - key.size(), '\0');
        putLittleEndian(index, static_cast<uint32_t>(sound.size()), 2);
        putLittleEndian(index, static_cast<uint32_t>(samples.size()), 4);
        samples.append(sound.begin(), sound.end());
    }
    return writeFile(folder / "DIFONES2.IND", index) && writeFile(folder / "DIFONES2.DIF", samples);
}

bool writeClips(const fs::path& folder, double speechLevel) {
    for (const Clip& clip : letterClips()) {
        const Samples sound = record(clip.text, clipVoice);
        const double rms = rmsLevel(sound);
        if (sound.empty() || rms <= 0 || !writeFile(folder / (clip.name + ".wav"), waveFile(toSound8(sound, speechLevel / rms, clipFade, clipFade)))) {
            std::fprintf(stderr, "korali-voice-builder: cannot make clip %s\n", clip.name.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

const korali::ProgramHelp kHelp{
    "korali-voice-builder",
    "PASTA_DIFONES PASTA_LETRAS PASTA_TRABALHO ARQUIVO_DE_REGRAS DADOS_ESPEAK",
    "Gera, a partir do espeak-ng, o banco de difones da voz embutida (DIFONES2.IND e\n"
    "DIFONES2.DIF em PASTA_DIFONES) e os sons gravados de letras, números e sinais (em\n"
    "PASTA_LETRAS). Confere antes que cada fonema de ARQUIVO_DE_REGRAS tem uma unidade.\n"
    "DADOS_ESPEAK é a pasta de dados do espeak-ng. A compilação o executa sozinha.\n",
    "",
    {},
    "  1  uma regra sem unidade, o espeak-ng não começou ou um arquivo não foi escrito\n"};

int main(int argc, char** argv) {
    const std::vector<std::string> operands = korali::parseCommandLine(argc, argv, kHelp).operands;
    if (operands.size() != 5) {
        korali::usageError(kHelp, "são precisos 5 argumentos");
    }
    const std::vector<std::string> unknown = unknownRuleSymbols(operands[3]);
    for (const std::string& line : unknown) {
        std::fprintf(stderr, "korali-voice-builder: %s: phonemes without a unit: %s\n", operands[3].c_str(), line.c_str());
    }
    if (!unknown.empty()) {
        return 1;
    }
    std::error_code error;
    fs::create_directories(operands[0], error);
    fs::create_directories(operands[1], error);
    fs::create_directories(operands[2], error);
    if (!startEspeak(operands[4], operands[2])) {
        std::fprintf(stderr, "korali-voice-builder: espeak-ng cannot start\n");
        return 1;
    }
    double speechLevel = 0;
    const bool done = writeDatabase(operands[0], speechLevel) && writeClips(operands[1], speechLevel);
    stopEspeak();
    return done ? 0 : 1;
}
