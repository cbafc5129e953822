// The sound of the generated voice: its units and clips join without clicks and never clip,
// every clip the reader asks for exists, and whole lines take about as long as espeak-ng's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>

#include "diphone/DiphoneDatabase.h"
#include "tests/voice/VoiceTestSupport.h"

namespace korali::voicetest {
namespace {

constexpr int largestJoinStep = 24;

bool clipped(const std::vector<uint8_t>& samples) {
    return std::any_of(samples.begin(), samples.end(), [](uint8_t s) { return s <= 1 || s >= 254; });
}

// What the synthesizer keeps of an entry: all of it, a share (60% of a syllable said before a
// semivowel, 70% of a vowel before a final s, 90% of a key's beginning) and what an
// unstressed unit keeps under the cuts of the speeds; each moved as the synthesizer moves it.
std::vector<std::size_t> keptLengths(const std::vector<uint8_t>& samples) {
    std::vector<std::size_t> kept = {samples.size()};
    const auto add = [&](double length) {
        const auto count = static_cast<std::size_t>(length);
        if (count > 0 && count < samples.size()) {
            kept.push_back(diphone::cutAtCrossing(samples.data(), count, samples.size()));
        }
    };
    for (const double share : {0.6, 0.7, 0.9}) {
        add(static_cast<double>(samples.size()) * share);
    }
    for (const int cut : {400, 800, 1100, 1400}) {
        add(static_cast<double>(samples.size()) - cut);
    }
    return kept;
}

TEST(VoiceSound, DatabaseIsSortedAndWhole) {
    const std::vector<Entry> entries = readDatabase();
    ASSERT_GT(entries.size(), 400u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_FALSE(entries[i].samples.empty()) << entries[i].name << " has no samples inside the sample file";
        EXPECT_TRUE(entries[i].name.starts_with("$")) << entries[i].name;
        if (i > 0) {
            EXPECT_LT(entries[i - 1].name, entries[i].name) << "index out of order";
        }
    }
}

TEST(VoiceSound, UnitsJoinAtTheSilentLevelAndNeverClip) {
    int worstStart = 0;
    int worstEnd = 0;
    for (const Entry& entry : readDatabase()) {
        ASSERT_FALSE(entry.samples.empty()) << entry.name;
        EXPECT_FALSE(clipped(entry.samples)) << entry.name;
        worstStart = std::max(worstStart, distanceFromSilence(entry.samples.front()));
        for (const std::size_t kept : keptLengths(entry.samples)) {
            const int end = distanceFromSilence(entry.samples[kept - 1]);
            EXPECT_LT(end, largestJoinStep) << entry.name << " kept " << kept << " of " << entry.samples.size();
            worstEnd = std::max(worstEnd, end);
        }
    }
    std::cout << "largest step across a join: " << worstStart + worstEnd << "\n";
    RecordProperty("largestJoinStep", worstStart + worstEnd);
    EXPECT_LT(worstStart + worstEnd, largestJoinStep);
}

// Syllables keep their natural loudness, an open a louder than an i or a u, and the loudest
// unit reaches near full scale: the units share one gain instead of one level each.
TEST(VoiceSound, SyllablesKeepTheirNaturalLoudness) {
    std::map<char, std::vector<double>> levels;  // by vowel, the consonant-vowel units
    int loudest = 0;
    for (const Entry& entry : readDatabase()) {
        loudest = std::max(loudest, peakLevel(entry.samples));
        const std::string& name = entry.name;
        const bool consonantVowel = name.size() >= 3 && name.find_first_of("AEIOU") == name.size() - 1;
        if (consonantVowel && std::string("AIU").find(name.back()) != std::string::npos) {
            levels[name.back()].push_back(rmsLevel(entry.samples, 0, entry.samples.size()));
        }
    }
    const auto mean = [&](char vowel) {
        const std::vector<double>& of = levels[vowel];
        return of.empty() ? 0 : std::accumulate(of.begin(), of.end(), 0.0) / static_cast<double>(of.size());
    };
    std::cout << "mean level of the units of a, i, u: " << mean('A') << " " << mean('I') << " " << mean('U') << "\n";
    ASSERT_GE(levels['A'].size(), 15u);
    EXPECT_GT(mean('A'), 1.1 * mean('I'));
    EXPECT_GT(mean('A'), 1.1 * mean('U'));
    EXPECT_GE(loudest, 100);
}

// A syllable falls in level toward the next one, as inside a word: no consonant-vowel unit
// ends (its last 20 ms) at more than 0.7 of its loudest 20 ms. Held at full level up to the
// end, as espeak-ng says a vowel before a pause, the joined syllables were heard worse.
TEST(VoiceSound, SyllablesFallInLevelTowardTheirEnd) {
    constexpr std::size_t window = 220;
    std::size_t checked = 0;
    for (const Entry& entry : readDatabase()) {
        const std::string& name = entry.name;
        const std::size_t vowel = name.find_first_of("AEIOU");
        if (vowel == std::string::npos || vowel < 2) {
            continue;
        }
        const std::string mark = name.substr(vowel + 1);
        if ((!mark.empty() && mark != "CIRC" && mark != "TIL") || entry.samples.size() < 2 * window) {
            continue;
        }
        double loudest = 0;
        for (std::size_t at = 0; at + window <= entry.samples.size(); at += window / 4) {
            loudest = std::max(loudest, rmsLevel(entry.samples, at, at + window));
        }
        const double last = rmsLevel(entry.samples, entry.samples.size() - window, entry.samples.size());
        EXPECT_LT(last, 0.7 * loudest) << name;
        ++checked;
    }
    EXPECT_GT(checked, 300u);
}

TEST(VoiceSound, ClipsAreTheBuiltInFormatAndStartAndEndSilent) {
    std::vector<std::string> names = {"_unknown", "_zero", "_MENOS", "_FON9", "_e", "_uma", "_duas", "_0"};
    // Number words, cut to 8 characters, without tilde, dezessete as dezeset.
    for (const char* word : {"um", "dois", "tres", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez",
                             "onze", "doze", "treze", "quatorz", "quinze", "dezesse", "dezeset", "dezoito",
                             "dezenov", "vinte", "trinta", "quarent", "cinquen", "sessent", "setenta", "oitenta",
                             "noventa", "cem", "cento", "duzento", "trezent", "quatroc", "quinhen", "seiscen",
                             "setecen", "oitocen", "novecen", "mil", "milhao", "milhoes", "bilhao", "bilhoes",
                             "trilhao", "trilhoe"}) {
        names.push_back(std::string("_") + word);
    }
    // Every character the reader says, but for the codes the code page leaves undefined.
    names.push_back("_12");
    for (int code = 32; code <= 255; ++code) {
        if (code != 127 && code != 129 && code != 141 && code != 143 && code != 144 && code != 157) {
            names.push_back("_" + std::to_string(code));
        }
    }
    for (const std::string& name : names) {
        const Wave clip = readWave(lettersFolder() / (name + ".wav"));
        ASSERT_FALSE(clip.samples.empty()) << name;
        EXPECT_EQ(clip.headerSize, 44u) << name;  // number words are read behind a 44-byte header
        EXPECT_EQ(clip.channels, 1) << name;
        EXPECT_EQ(clip.rate, 11025) << name;
        EXPECT_EQ(clip.bits, 8) << name;
        EXPECT_FALSE(clipped(clip.samples)) << name;
        EXPECT_LT(distanceFromSilence(clip.samples.front()) + distanceFromSilence(clip.samples.back()), largestJoinStep)
            << name;
    }
}

// Seconds between the first and the last sample that is not silence.
double spokenSeconds(const std::filesystem::path& path) {
    const Wave wave = readWave(path);
    if (wave.rate == 0 || wave.channels != 1 || (wave.bits != 8 && wave.bits != 16)) {
        return 0;
    }
    std::vector<int> levels;
    for (std::size_t i = 0; i + wave.bits / 8 <= wave.samples.size(); i += wave.bits / 8) {
        levels.push_back(wave.bits == 8 ? (wave.samples[i] - 128) * 256
                                        : static_cast<int16_t>(wave.samples[i] | wave.samples[i + 1] << 8));
    }
    const auto loud = [](int level) { return std::abs(level) > 768; };
    const auto first = std::find_if(levels.begin(), levels.end(), loud);
    const auto last = std::find_if(levels.rbegin(), levels.rend(), loud);
    return first == levels.end() ? 0 : static_cast<double>(last.base() - first) / wave.rate;
}

// Each line said by korali-say and by espeak-ng takes the same time within the tolerance.
void expectDurationsNearEspeak(const std::vector<const char*>& lines, double tolerance) {
    ASSERT_TRUE(std::filesystem::exists(program("korali-say"))) << "korali-say is built by the project";
    for (const char* line : lines) {
        const TempFolder work{"voice"};
        const auto ours = work.path() / "ours.wav";
        const auto theirs = work.path() / "espeak.wav";
        const std::string environment = voiceEnvironment(work, "wav:" + ours.string());
        // The capture holds the reader's punctuation pauses as a listener hears them; they
        // come from the settings, not from the voice, so the voices' speech is compared without.
        std::ofstream(work.path() / "Korali" / "Korali.ini", std::ios::app)
            << "[SINTETIZADOR]\r\nPAUSAPONTO3=0\r\nPAUSAVIRG3=0\r\nPAUSADOISPONTOS3=0\r\n";
        runCommand(environment + "'" + program("korali-say").string() + "' '" + line + "' > /dev/null");
        runCommand("espeak-ng -v pt-br -w '" + theirs.string() + "' '" + line + "'");
        const double ourSeconds = spokenSeconds(ours);
        const double espeakSeconds = spokenSeconds(theirs);
        std::cout << line << ": " << ourSeconds << " s, espeak-ng " << espeakSeconds << " s\n";
        ASSERT_GT(espeakSeconds, 0) << line;
        EXPECT_NEAR(ourSeconds / espeakSeconds, 1.0, tolerance) << line;
    }
}

TEST(VoiceSound, LinesLastAboutAsLongAsEspeakSaysThem) {
    expectDurationsNearEspeak({"Detector de redes WIFI - v 1.0", "Número de interfaces de rede: 2", "Rede segura",
                               "Sinal: 75%", "Algoritmos: RSNA_PSK CCMP"},
                              0.3);
}

// The report's lines of words (the lines above also say a dash and an underscore, which
// espeak-ng leaves unsaid, and spell what it reads as words).
TEST(VoiceSound, ReportLinesOfWordsTakeEspeaksTimeWithinAFifth) {
    expectDurationsNearEspeak({"Número de interfaces de rede: 2", "Rede segura", "Rede aberta", "Sinal: 75%",
                               "Fim da varredura de redes", "Erro ao enumerar as interfaces de rede Wifi",
                               "Não foi possível abrir a interface de redes móveis"},
                              0.2);
}

}  // namespace
}  // namespace korali::voicetest
