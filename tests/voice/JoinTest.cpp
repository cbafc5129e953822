// The generated voice as the programs speak it (default timing): stress is heard as length,
// joins flow without silence or clicks, stops keep their closures, and every word boundary is
// marked by the word pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>

#include "platform/system/Text.h"
#include "tests/voice/VoiceTestSupport.h"

namespace korali::voicetest {
namespace {

constexpr std::size_t twoMs = 22;
constexpr std::size_t shortestClosure = 331;  // 30 ms
constexpr std::size_t longestClosure = 662;   // 60 ms

// The samples korali-say plays for a text, with the settings the programs use at a speed.
std::vector<uint8_t> spoken(const std::string& text, int speed = 3) {
    const TempFolder work{"voice"};
    const auto wav = work.path() / "said.wav";
    const std::string environment = voiceEnvironment(work, "wav:" + wav.string());
    std::ofstream(work.path() / "Korali" / "Korali.ini", std::ios::app) << "VELOCIDADE=" << speed << "\r\n";
    runCommand(environment + "'" + program("korali-say").string() + "' '" + text + "' > /dev/null");
    return readWave(wav).samples;
}

const std::map<std::string, std::vector<uint8_t>>& database() {
    static const std::map<std::string, std::vector<uint8_t>> entries = [] {
        std::map<std::string, std::vector<uint8_t>> byName;
        for (Entry& entry : readDatabase()) {
            byName[entry.name] = std::move(entry.samples);
        }
        return byName;
    }();
    return entries;
}

struct Piece {
    std::string key;
    std::size_t begin = 0, length = 0;
};

bool matches(const std::vector<uint8_t>& sound, std::size_t at, const std::vector<uint8_t>& samples, std::size_t count) {
    count = std::min(count, samples.size());
    return at + count <= sound.size() && std::equal(samples.begin(), samples.begin() + static_cast<long>(count),
                                                    sound.begin() + static_cast<long>(at));
}

// The units of one word as they lie in its sound: each entry's samples are found where the
// one before it ends, as long as they agree with the entry and the next entry follows.
std::vector<Piece> pieces(const std::string& word, const std::vector<uint8_t>& sound) {
    const std::vector<std::string> keys = transcribe({platform::utf8ToCp1252(word)}).at(0).units;
    std::vector<const std::vector<uint8_t>*> entries;
    for (const std::string& key : keys) {
        const auto entry = database().find(key);
        EXPECT_NE(entry, database().end()) << key << " in " << word;
        if (entry == database().end()) {
            return {};
        }
        entries.push_back(&entry->second);
    }
    std::vector<Piece> found;
    std::size_t at = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const std::vector<uint8_t>& samples = *entries[k];
        std::size_t n = 0;
        while (n < samples.size() && at + n < sound.size() && sound[at + n] == samples[n]) {
            ++n;
        }
        // Samples at the cut may agree with the next entry's first ones by chance, and a closure
        // agrees with any silence: the entry ends at the latest place where the next entry's
        // first sound (after its closure) follows.
        if (k + 1 < entries.size()) {
            const std::vector<uint8_t>& next = *entries[k + 1];
            const auto lead = static_cast<std::size_t>(
                std::find_if(next.begin(), next.end(), [](uint8_t s) { return s != 128; }) - next.begin());
            for (std::size_t end = n + 1; end-- > 0;) {
                if (matches(sound, at + end, next, lead + 16)) {
                    n = end;
                    break;
                }
            }
        }
        found.push_back({keys[k], at, n});
        at += n;
    }
    // Digital silence after the last unit is no unit's: the player may end on a silent buffer.
    std::size_t heard = sound.size();
    while (heard > 0 && sound[heard - 1] == 128) {
        --heard;
    }
    EXPECT_GE(at + 1, heard) << word << ": the units do not make up its sound";
    return found;
}

bool voicelessStop(const std::string& key) {
    return key.starts_with("$P") || key.starts_with("$T") || key.starts_with("$K");
}

struct Silence {
    std::size_t begin, length;
};

// Runs of digital silence.
std::vector<Silence> silentRuns(const std::vector<uint8_t>& sound) {
    std::vector<Silence> runs;
    for (std::size_t i = 0; i < sound.size();) {
        std::size_t end = i;
        while (end < sound.size() && sound[end] == 128) {
            ++end;
        }
        if (end > i) {
            runs.push_back({i, end - i});
        }
        i = std::max(end, i + 1);
    }
    return runs;
}

double localRms(const std::vector<uint8_t>& sound, std::size_t at) {
    return rmsLevel(sound, at > 55 ? at - 55 : 0, std::min(sound.size(), at + 55));
}

// At every speed, the default timing of which shortens every unstressed unit by its own cut.
TEST(VoiceJoins, StressIsHeardAsLengthInMinimalPairs) {
    // The stressed syllable of the first word of each pair is unstressed in the second.
    const struct {
        const char* stressed;
        const char* unstressed;
        std::size_t syllable;  // its unit, counted from 0
    } pairs[] = {
        {"sábia", "sabia", 0},          {"secretária", "secretaria", 3},
        {"público", "publico", 0},      {"número", "numero", 0},    {"fábrica", "fabrica", 0},
        {"análise", "analise", 1},      {"secretaria", "secretária", 4},
        {"quata", "quatá", 0},  // $KWA, held to the longest a unit may be, which a fixed cut shortens least
    };
    for (int speed = 1; speed <= 5; ++speed) {
        double least = 1e9;
        for (const auto& pair : pairs) {
            const std::vector<uint8_t> stressed = spoken(pair.stressed, speed);
            const std::vector<uint8_t> unstressed = spoken(pair.unstressed, speed);
            EXPECT_NE(stressed, unstressed) << pair.stressed << " / " << pair.unstressed;
            const std::vector<Piece> a = pieces(pair.stressed, stressed);
            const std::vector<Piece> b = pieces(pair.unstressed, unstressed);
            ASSERT_GT(a.size(), pair.syllable);
            ASSERT_GT(b.size(), pair.syllable);
            ASSERT_EQ(a[pair.syllable].key, b[pair.syllable].key) << pair.stressed << " / " << pair.unstressed;
            const double ratio =
                static_cast<double>(a[pair.syllable].length) / static_cast<double>(b[pair.syllable].length);
            least = std::min(least, ratio);
            EXPECT_GE(ratio, 1.15) << "speed " << speed << ": " << pair.stressed << " / " << pair.unstressed;
        }
        std::cout << "speed " << speed << ": a stressed syllable at least " << least << " times as long\n";
    }
}

const char* const words[] = {"casa", "segura", "detector", "interfaces", "pacote", "capacidade", "trabalho",
                             "computador", "tipo", "batata", "cachorro", "sinal", "conectada", "aberta",
                             "varredura", "possível", "principal", "algoritmos", "quatro", "mesa"};

TEST(VoiceJoins, InsideAWordOnlyAStopsClosureIsSilent) {
    double worstStep = 0;
    for (const char* word : words) {
        const std::vector<uint8_t> sound = spoken(word);
        const std::vector<Piece> units = pieces(word, sound);
        ASSERT_FALSE(units.empty()) << word;
        for (const uint8_t sample : sound) {
            ASSERT_TRUE(sample > 1 && sample < 254) << word << " clips";
        }
        // The silence at each join: the run that ends at the join or goes on after it.
        const std::vector<Silence> runs = silentRuns(sound);
        for (const Piece& unit : units) {
            const auto run = std::find_if(runs.begin(), runs.end(), [&](const Silence& r) {
                return r.begin <= unit.begin && unit.begin <= r.begin + r.length;
            });
            if (run == runs.end() || run->length <= twoMs) {
                continue;
            }
            EXPECT_TRUE(voicelessStop(unit.key)) << word << ": " << run->length << " samples of silence before " << unit.key;
            EXPECT_GE(run->length, shortestClosure) << word << ": closure of " << unit.key;
            EXPECT_LE(run->length, longestClosure) << word << ": closure of " << unit.key;
        }
        for (const Piece& unit : units) {
            if (voicelessStop(unit.key)) {
                const auto closure = std::find_if(runs.begin(), runs.end(), [&](const Silence& r) {
                    return r.begin <= unit.begin && unit.begin < r.begin + r.length && r.length >= shortestClosure;
                });
                EXPECT_TRUE(closure != runs.end()) << word << ": " << unit.key << " has no closure";
            }
            if (unit.begin > 0) {
                const double step = std::abs(sound[unit.begin] - sound[unit.begin - 1]);
                const double rms = localRms(sound, unit.begin);
                worstStep = std::max(worstStep, step / (rms + 1));
                EXPECT_LE(step, 1.0 * rms + 4) << word << ": a click before " << unit.key;
            }
        }
    }
    std::cout << "largest step at a join, relative to the local level: " << worstStep << "\n";
}

// A voiced stop's unit begins with a short voice bar: one drawn out after a word pause is
// heard as a murmur, so that "do" passes for "ao".
TEST(VoiceJoins, AVoicedStopReachesItsBurstSoon) {
    constexpr std::size_t longestLead = 551;  // 50 ms
    int stops = 0;
    for (const auto& [name, samples] : database()) {
        if (name.size() < 3 || std::string("BDG").find(name[1]) == std::string::npos ||
            std::string("AEIOU").find(name[2]) == std::string::npos) {
            continue;
        }
        ++stops;
        const int peak = peakLevel(samples);
        const auto loud = std::find_if(samples.begin(), samples.end(),
                                       [&](uint8_t sample) { return 4 * distanceFromSilence(sample) > peak; });
        EXPECT_LE(static_cast<std::size_t>(loud - samples.begin()), longestLead) << name;
    }
    EXPECT_GE(stops, 39);
}

// A phrase is its words as each sounds alone, every boundary marked by the same pause of
// digital silence, to the sample. The recogniser check heard sentences best with a pause of
// 150 to 200 samples (400, longer than a stop's closure, cost 3 points of sentence words; with
// no pause they were heard worse again), so no speed's pause is shorter than 150.
TEST(VoiceJoins, EveryWordBoundaryIsThePauseOfItsSpeed) {
    constexpr std::size_t shortestPause = 150;
    for (int speed = 1; speed <= 5; ++speed) {
        std::size_t pause = 0;  // the phrase's sound less its words', shared by its boundaries
        for (const char* phrase : {"casa segura", "rede aberta", "tipo de pacote", "sinal conectada", "mesa quatro"}) {
            std::vector<uint8_t> whole = spoken(phrase, speed);
            std::vector<std::vector<uint8_t>> words;
            const std::string text = phrase;
            for (std::size_t from = 0; from < text.size();) {
                const std::size_t blank = std::min(text.find(' ', from), text.size());
                words.push_back(spoken(text.substr(from, blank - from), speed));
                from = blank + 1;
            }
            // What follows the last word is no boundary (a longer phrase may end in more silence).
            const auto trimEnd = [](std::vector<uint8_t>& sound) {
                while (!sound.empty() && sound.back() == 128) {
                    sound.pop_back();
                }
            };
            trimEnd(whole);
            trimEnd(words.back());
            std::size_t wordSamples = 0;
            for (const std::vector<uint8_t>& word : words) {
                wordSamples += word.size();
            }
            ASSERT_GT(whole.size(), wordSamples) << "speed " << speed << ": " << phrase;
            pause = (whole.size() - wordSamples) / (words.size() - 1);
            // The player ends what it plays on a silent sample: so does each word said alone.
            std::vector<uint8_t> heard = whole;
            std::vector<uint8_t> expected;
            for (const std::vector<uint8_t>& word : words) {
                if (!expected.empty()) {
                    heard[expected.size() - 1] = 128;
                    expected.insert(expected.end(), pause, 128);
                }
                expected.insert(expected.end(), word.begin(), word.end());
            }
            EXPECT_EQ(heard, expected) << "speed " << speed << ": " << phrase << " with pauses of " << pause;
        }
        std::cout << "speed " << speed << ": word pause " << pause << " samples\n";
        EXPECT_GE(pause, shortestPause) << "speed " << speed;
    }
}

}  // namespace
}  // namespace korali::voicetest
