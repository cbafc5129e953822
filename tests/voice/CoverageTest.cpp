// The generated voice against Debian's Brazilian Portuguese word list: every key its rules
// produce is in the database, and its stress marks agree with espeak-ng's.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/system/Text.h"
#include "tests/voice/VoiceTestSupport.h"

namespace korali::voicetest {
namespace {

// "$NN" is the nasal tail the synthesizer falls back on when a nasal vowel has no unit.
bool missingUnit(const std::string& unit) { return unit == "#" || unit.starts_with("-") || unit == "$NN"; }

TEST(VoiceCoverage, EveryWordOfTheListFindsAllItsUnits) {
    const std::vector<std::string> runs = wordListRuns();
    ASSERT_GT(runs.size(), 200000u) << "install the word list (Debian package wbrazilian)";
    const std::vector<Transcription> said = transcribe(runs);
    ASSERT_EQ(said.size(), runs.size());
    int missing = 0;
    std::map<std::string, std::string> examples;  // missing unit -> first word
    for (std::size_t i = 0; i < runs.size(); ++i) {
        bool counted = false;
        for (const std::string& unit : said[i].units) {
            if (missingUnit(unit)) {
                examples.emplace(unit, platform::cp1252ToUtf8(runs[i]));
                missing += counted ? 0 : 1;
                counted = true;
            }
        }
    }
    std::cout << "words: " << runs.size() << ", with a missing unit: " << missing << "\n";
    RecordProperty("wordsWithMissingUnits", missing);
    for (const auto& [unit, word] : examples) {
        ADD_FAILURE() << unit << " in " << word;
    }
    EXPECT_EQ(missing, 0);
}

struct Stress {
    std::optional<int> fromEnd;  // vowel groups from the stressed one to the end
    char vowel = 0;              // a e i o u
    char glide = 0;              // i or u when the stressed vowel begins a falling diphthong (muito)
    int groups = 0;
};

// Counts runs of vowel symbols, a mark continuing its vowel.
int vowelGroups(const std::string& text, const std::string& vowels) {
    int groups = 0;
    bool inside = false;
    for (const char c : text) {
        const bool vowel = vowels.find(c) != std::string::npos;
        groups += vowel && !inside ? 1 : 0;
        inside = vowel || (inside && (c == '~' || c == '^'));
    }
    return groups;
}

std::string without(const std::string& text, const std::string& dropped) {
    std::string kept;
    for (const char c : text) {
        if (dropped.find(c) == std::string::npos) {
            kept += c;
        }
    }
    return kept;
}

// The stress of a transcription whose stressed vowel begins at `at` (npos: none).
Stress stressFrom(const std::string& text, std::size_t at, const std::string& vowels) {
    static const std::map<char, char> letter{{'&', 'a'}, {'A', 'a'}, {'E', 'e'}, {'I', 'i'},
                                             {'O', 'o'}, {'U', 'u'}, {'y', 'i'}};
    Stress s{std::nullopt, 0, 0, vowelGroups(text, vowels)};
    if (at == std::string::npos) {
        return s;
    }
    const std::string rest = text.substr(at);
    s.fromEnd = vowelGroups(rest, vowels);
    const auto first = rest.find_first_of("aeiouAEIOU&y");
    if (first != std::string::npos) {
        s.vowel = letter.contains(rest[first]) ? letter.at(rest[first]) : rest[first];
        std::size_t after = first + 1;
        while (after < rest.size() && (rest[after] == '~' || rest[after] == '^')) {
            ++after;  // the mark of the vowel: a nasal diphthong falls as an oral one
        }
        const char next = after < rest.size() ? rest[after] : '\0';
        s.glide = next == 'y' ? 'i' : next == 'w' ? 'u' : 0;
    }
    return s;
}

// Ours: the upper-case vowel; semivowels y and w count as vowels, so that a diphthong and
// a hiatus are one group on both sides.
Stress ourStress(const std::string& phonemes) {
    const std::string text = without(phonemes, "[]/ ");
    return stressFrom(text, text.find_first_of("AEIOU"), "aeiouAEIOUyw");
}

// espeak-ng's: what follows the primary stress mark; "@" is an epenthetic vowel, ";" and "-"
// mark syllables.
Stress espeakStress(const std::string& line) {
    const std::string text = without(line, "@-; ");
    const auto mark = text.find('\'');
    return stressFrom(text, mark == std::string::npos ? mark : mark + 1, "aeiouAEIOU&yjw");
}

bool sameStress(const Stress& ours, const Stress& theirs) {
    if (!ours.fromEnd || !theirs.fromEnd) {
        return ours.groups <= 1 && theirs.groups <= 1;  // a word of one syllable needs no mark
    }
    // espeak-ng writes the falling diphthong of muito as rising (mw'iNtU): the same syllable.
    return *ours.fromEnd == *theirs.fromEnd && (ours.vowel == theirs.vowel || ours.glide == theirs.vowel);
}

TEST(VoiceStress, MeasureAgreesWithEspeakNotation) {
    struct Case {
        const char* ours;
        const char* espeak;
        bool same;
    };
    const Case cases[] = {
        {"[ k/A/ z/a]", "k'az&", true},                       // casa
        {"[ s/a/ I/ d/a]", "sa'id&", true},                   // saída: the hiatus counts as in espeak-ng
        {"[a/ d/E/ l/i/ a]", ",ad'Elj&", true},               // Adélia
        {"[ m/A~w]", "m'&U~", true},                          // mão
        {"[ s/A/ I/ d/a]", "sa'id&", false},                  // the wrong vowel of a hiatus
        {"[ k/a/ z/A]", "k'az&", false},                      // the wrong syllable
        {"[ l/i/ nh/a]", "l'in^&", false},                    // no mark on a word of two syllables
        {"[ m/a/r]", "m'ar", true},                           // one syllable, unmarked
        {"[ m/U/y/ t/u]", "mw'iNtU", true},                   // muito: one diphthong, written two ways
        {"[ m/u/y/ t/U]", "mw'iNtU", false},
        {"[ m/U~/ y/ t/u]", "mw'iNtU", true},                 // the same diphthong, nasal
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameStress(ourStress(c.ours), espeakStress(c.espeak)), c.same) << c.ours << " ~ " << c.espeak;
    }
}

// espeak-ng's transcription of each word, one output line a word.
std::vector<std::string> espeakTranscriptions(const std::vector<std::string>& words) {
    const TempFolder work{"voice"};
    std::string text;
    for (const std::string& word : words) {
        text += platform::cp1252ToUtf8(word) + "\n\n";  // one paragraph, so one output line, a word
    }
    writeFile(work.path() / "words.txt", text);
    std::istringstream espeak(runCommand("espeak-ng -v pt-br -q -x -f '" + (work.path() / "words.txt").string() + "'"));
    std::vector<std::string> theirs;
    for (std::string line; std::getline(espeak, line);) {
        if (line.find_first_not_of(' ') != std::string::npos) {
            theirs.push_back(line);
        }
    }
    return theirs;
}

// The share of the words whose stress agrees with espeak-ng's, in percent; on running text
// only words of more than one syllable that the rules do not spell count.
double stressAgreement(const std::vector<std::string>& words, bool runningText = false) {
    const std::vector<std::string> theirs = espeakTranscriptions(words);
    const std::vector<Transcription> ours = transcribe(words);
    EXPECT_EQ(theirs.size(), words.size());
    EXPECT_EQ(ours.size(), words.size());
    if (theirs.size() != words.size() || ours.size() != words.size()) {
        return 0;
    }
    int agreeing = 0;
    int counted = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (runningText && (ourStress(ours[i].phonemes).groups <= 1 || ours[i].phonemes.find('_') != std::string::npos)) {
            continue;
        }
        ++counted;
        const bool same = sameStress(ourStress(ours[i].phonemes), espeakStress(theirs[i]));
        agreeing += same ? 1 : 0;
        if (!same) {
            std::cout << "  " << platform::cp1252ToUtf8(words[i]) << ": " << ours[i].phonemes << " ~ " << theirs[i] << "\n";
        }
    }
    return 100.0 * agreeing / std::max(1, counted);
}

TEST(VoiceStress, AgreesWithEspeakOnASampleOfTheList) {
    const std::vector<std::string> words = wordListRuns();
    ASSERT_GT(words.size(), 200000u) << "install the word list (Debian package wbrazilian)";
    constexpr std::size_t sampleSize = 5000;
    std::vector<std::string> sample;
    for (std::size_t i = 0; i < sampleSize; ++i) {
        sample.push_back(words[i * (words.size() / sampleSize)]);
    }
    const double share = stressAgreement(sample);
    std::cout << "stress agrees with espeak-ng on " << share << "% of " << sampleSize << " words of the list\n";
    RecordProperty("stressAgreementPercent", std::to_string(share));
    EXPECT_GE(share, 97.0);
}

// The words of the detector's report lines and of ordinary prose, in code page 1252, as
// they run (a common word counts as often as it is said).
std::vector<std::string> runningTextWords() {
    std::vector<std::string> words;
    for (const char* file : {"relatorio.txt", "prosa.txt", "frases.txt"}) {
        const std::string text = platform::utf8ToCp1252(readFile(sourceRoot() / "tests" / "voice" / "data" / file));
        std::string word;
        for (const char c : text + " ") {
            const auto u = static_cast<unsigned char>(c);
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 128) {
                word += c;
            } else if (!word.empty()) {
                words.push_back(std::move(word));
                word.clear();
            }
        }
    }
    return words;
}

TEST(VoiceStress, RunningTextCarriesItsStress) {
    const std::vector<std::string> words = runningTextWords();
    ASSERT_GT(words.size(), 1200u);
    const std::vector<Transcription> ours = transcribe(words);
    ASSERT_EQ(ours.size(), words.size());
    int longer = 0;
    int unmarked = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Stress stress = ourStress(ours[i].phonemes);
        if (stress.groups > 1) {
            ++longer;
            if (!stress.fromEnd) {
                ++unmarked;
                std::cout << "  no stress: " << platform::cp1252ToUtf8(words[i]) << " " << ours[i].phonemes << "\n";
            }
        }
    }
    const double unmarkedShare = 100.0 * unmarked / longer;
    const double agreement = stressAgreement(words, true);
    std::cout << words.size() << " words of running text: " << unmarkedShare << "% of " << longer
              << " words of more than one syllable unstressed; stress agrees with espeak-ng on " << agreement << "%\n";
    RecordProperty("runningTextUnstressedPercent", std::to_string(unmarkedShare));
    RecordProperty("runningTextStressAgreementPercent", std::to_string(agreement));
    EXPECT_LE(unmarkedShare, 1.0);
    EXPECT_GE(agreement, 99.0);
}

// What the rules say where espeak-ng and Brazilian speech agree and a plain reading would not:
// a nasal vowel before a consonant or at the end keeps its nasal consonant (m before p and b),
// and stressed e and o are open before the endings that take an open vowel in most words
// (and in the past of the strong verbs), closed in the common words that go against them.
TEST(VoicePronunciation, NasalConsonantsAndOpenVowelsOfCommonEndings) {
    const struct {
        const char* word;
        const char* phonemes;
    } cases[] = {
        {"antena", "[a~n/ t/E^/ n/a^]"},   {"campo", "[ k/A~m/ p/u]"},     {"um", "[u~m]"},
        {"sim", "[ s/i~m]"},               {"mundo", "[ m/U~n/ d/u]"},     {"bem", "[ b/e~y]"},
        {"dela", "[ d/E/ l/a^]"},          {"janela", "[ j/a^/ n/E/ l/a^]"}, {"aquela", "[a/ k/E/ l/a^]"},
        {"pela", "[ p/E^/ l/a^]"},         {"parece", "[ p/a/ r/E/ s/i]"}, {"escola", "[e^/s/ k/O/ l/a^]"},
        {"gostosa", "[ g/o^/s/ t/O/ z/a^]"}, {"gostosos", "[ g/o^/s/ t/O/ z/u/s]"},
        {"gostoso", "[ g/o^/s/ t/O^/ z/u]"}, {"mesa", "[ m/E^/ z/a^]"},
        // e before rr, rt, rn, rs, ct, st, c, qu, f, g, d, l, sc and r with a final vowel
        {"terra", "[ t/E/ rr/a^]"},        {"errado", "[e^/ rr/A/ d/u]"},  {"inverno", "[i~n/ v/E/r/ n/u]"},
        {"conversa", "[ k/o~n/ v/E/r/ s/a^]"}, {"aspecto", "[a/s/ p/E/k/ t/u]"}, {"esta", "[E/s/ t/a^]"},
        {"boneca", "[ b/o^/ n/E/ k/a^]"},  {"cheque", "[ x/E/ k/i]"},     {"chefe", "[ x/E/ f/i]"},
        {"entrega", "[e~n/ t/r/E/ g/a^]"}, {"pede", "[ p/E/ dj/i]"},      {"pele", "[ p/E/ l/i]"},
        {"cresce", "[ k/r/E/ s/i]"},       {"prefere", "[ p/r/e^/ f/E/ r/i]"}, {"direto", "[ dj/i/ r/E/ t/u]"},
        {"aluguel", "[a/ l/u/ g/E/w]"},    {"possível", "[ p/o^/ s/I/ v/e^/w]"}, {"farol", "[ f/a/ r/O/w]"},
        {"tecla", "[ t/E/ k/l/a^]"},       {"espera", "[e^/s/ p/E/ r/a^]"}, {"resto", "[ rr/E/s/ t/u]"},
        {"escreve", "[e^/s/ k/r/E/ v/i]"}, {"teve", "[ t/E^/ v/i]"},      {"quer", "[ k/E/r]"},
        {"mole", "[ m/O/ l/i]"},           {"ignore", "[i/g/ n/O/ r/i]"},  {"árvore", "[A/r/ v/o^/ r/i]"},
        {"flores", "[ f/l/O^/ r/i/s]"},    {"acesso", "[a/ s/E/ s/u]"},
        // after the syllable that an accent stresses, e and o stay closed
        {"câmera", "[ k/A^/ m/e^/ r/a^]"}, {"metrópole", "[ m/e^/ t/r/O/ p/o^/ l/i]"}, {"pérola", "[ p/E/ r/o^/ l/a^]"},
        // the past of the strong verbs, against the closed e of the regular ones
        {"tiveram", "[ tch/i/ v/E/ r/a~w]"}, {"fizesse", "[ f/i/ z/E/ s/i]"}, {"viver", "[ v/i/ v/E^/r]"},
        // o before a consonant and a final a or e; a final o keeps it closed
        {"nota", "[ n/O/ t/a^]"},          {"toque", "[ t/O/ k/i]"},      {"prova", "[ p/r/O/ v/a^]"},
        {"loja", "[ l/O/ j/a^]"},          {"gosta", "[ g/O/s/ t/a^]"},   {"gosto", "[ g/O^/s/ t/u]"},
        {"volta", "[ v/O/w/ t/a^]"},       {"acorda", "[a/ k/O/r/ d/a^]"}, {"forma", "[ f/O/r/ m/a^]"},
        {"torce", "[ t/O/r/ s/i]"},        {"dose", "[ d/O/ z/i]"},       {"resolve", "[ rr/e^/ z/O/w/ v/i]"},
        // common words that keep the closed vowel against their ending
        {"rede", "[ rr/E^/ dj/i]"},        {"ele", "[E^/ l/i]"},          {"hoje", "[ /O^/ j/i]"},
        {"toda", "[ t/O^/ d/a^]"},         {"boca", "[ b/O^/ k/a^]"},      {"preto", "[ p/r/E^/ t/u]"},
        {"começa", "[ k/o^/ m/E/ s/a^]"},
        // z before r, strong r after l, ks after fi, a before a nasal after a vowel
        {"Israel", "[i/z/ rr/a/ E/w]"},    {"abalroa", "[a/ b/a/w/ rr/O^/ a^]"}, {"prefixo", "[ p/r/e^/ f/I/ ks/u]"},
        {"falaríamos", "[ f/a/ l/a/ r/I/ a^/ m/u/s]"},
        // the nasal ui of muito, its glide alone after the unit of the nasal u
        {"muito", "[ m/U~/ y/ t/u]"},      {"muitas", "[ m/U~/ y/ t/a^/s]"},
    };
    std::vector<std::string> words;
    for (const auto& c : cases) {
        words.push_back(platform::utf8ToCp1252(c.word));
    }
    const std::vector<Transcription> ours = transcribe(words);
    ASSERT_EQ(ours.size(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(ours[i].phonemes, cases[i].phonemes) << cases[i].word;
    }
}

}  // namespace
}  // namespace korali::voicetest
