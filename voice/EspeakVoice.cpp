/*
 * Speaks text or phoneme strings through espeak-ng and returns the samples, together with the
 * phonemes and the sample positions where they occur. startEspeak prepares a data folder with an
 * extra voice variant, starts the library and registers collect, and has to succeed before
 * anything is spoken. speak then runs one synthesis, during which the library calls collect to
 * fill a recording shared by the whole module, so two syntheses must not overlap.
 */
#include "voice/EspeakVoice.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace korali::voice {
namespace {

namespace fs = std::filesystem;

Recording collected;

// A phoneme event names its phoneme in up to 8 characters, ended by a NUL when shorter; the
// bytes after the NUL are left over from earlier events.
std::string phoneName(const espeak_EVENT& event) {
    const char* name = event.id.string;
    return std::string(name, std::find(name, name + sizeof event.id.string, '\0'));
}

int collect(short* wav, int count, espeak_EVENT* events) {
    if (wav != nullptr && count > 0) {
        collected.samples.insert(collected.samples.end(), wav, wav + count);
    }
    for (; events != nullptr && events->type != espeakEVENT_LIST_TERMINATED; ++events) {
        if (events->type == espeakEVENT_PHONEME) {
            collected.phones.push_back({phoneName(*events), events->sample});
        }
    }
    // Zero tells espeak-ng to go on; 1 would abort the synthesis.
    return 0;
}

// espeak-ng looks for voice variants only inside its data folder: mirror the installed
// folder with links and add our own variant file.
bool buildDataFolder(const fs::path& installed, const fs::path& mirror) {
    std::error_code error;
    // Links are removed without being followed, so the data they point to stays. The mirror must
    // not be the installed folder itself, which would be deleted here.
    fs::remove_all(mirror, error);
    fs::create_directories(mirror / "voices" / "!v", error);
    if (error) {
        return false;
    }
    for (const auto& entry : fs::directory_iterator(installed, error)) {
        // "voices" and its "!v" are real folders in the mirror; through a link the variant file
        // would land in the installed data.
        if (entry.path().filename() != "voices") {
            fs::create_directory_symlink(entry.path(), mirror / entry.path().filename(), error);
        }
    }
    for (const auto& entry : fs::directory_iterator(installed / "voices", error)) {
        if (entry.path().filename() != "!v") {
            fs::create_directory_symlink(entry.path(), mirror / "voices" / entry.path().filename(), error);
        }
    }
    // The file name is the part after the plus sign in the voice name startEspeak selects.
    std::ofstream variant(mirror / "voices" / "!v" / "korali");
    variant << "language variant\nname korali\nflutter 0\n";
    return !error && variant.good();
}

Recording speak(const std::string& input, unsigned flags, const VoiceSettings& settings) {
    espeak_SetParameter(espeakRATE, settings.rate, 0);
    espeak_SetParameter(espeakRANGE, settings.range, 0);
    // The move below leaves collected in an unspecified state, so this reset is what makes each
    // recording start empty.
    collected = {};
    // The size includes the terminating NUL.
    espeak_Synth(input.c_str(), input.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
    espeak_Synchronize();
    return std::move(collected);
}

}  // namespace

bool startEspeak(const std::string& installed, const std::string& workDir) {
    const fs::path mirror = fs::path(workDir) / "espeak-ng-data";
    if (!buildDataFolder(installed, mirror)) {
        return false;
    }
    // espeak-ng looks for "espeak-ng-data" inside the path it is given, hence the parent of the
    // mirror.
    const std::string home = fs::path(workDir).string();
    // The result is the sample rate, or an error code, which differs from 22050 as well.
    if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, home.c_str(), espeakINITIALIZE_PHONEME_EVENTS) != 22050) {
        return false;
    }
    espeak_SetSynthCallback(collect);
    return espeak_SetVoiceByName("pt-br+korali") == EE_OK;
}

void stopEspeak() { espeak_Terminate(); }

std::vector<int16_t> speakText(const std::string& utf8, const VoiceSettings& settings) {
    return speak(utf8, espeakCHARS_UTF8, settings).samples;
}

std::string textToEspeakPhonemes(const std::string& utf8) {
    std::string phonemes;
    const void* rest = utf8.c_str();
    // Each call converts one clause and moves rest past it; rest becomes null after the last one.
    while (rest != nullptr) {
        const char* clause = espeak_TextToPhonemes(&rest, espeakCHARS_UTF8, espeakPHONEMES_SHOW);
        if (clause != nullptr) {
            phonemes += clause;
        }
    }
    return phonemes;
}

Recording speakPhonemes(const std::string& phonemes, const VoiceSettings& settings) {
    // With espeakPHONEMES set, text in double square brackets is read as phoneme names instead of
    // words.
    return speak("[[" + phonemes + "]]", espeakCHARS_AUTO | espeakPHONEMES, settings);
}

}  // namespace korali::voice
