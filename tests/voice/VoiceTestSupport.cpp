/*
 * Gives the voice tests their inputs: paths into the data and build folders, results of running a
 * built program, and decoded index and sound files. Each folder lookup reads the environment again
 * and falls back to a path fixed at compile time. transcribe writes its lines to a temporary
 * folder, puts voiceEnvironment in front of the program's name, runs it through runCommand and
 * splits the output. readDatabase and readWave load whole files as byte strings and pick numbers
 * out with le. Failures mostly come back as empty results, so a caller must check sizes before
 * indexing.
 */
#include "tests/voice/VoiceTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/system/Text.h"

namespace korali::voicetest {
namespace fs = std::filesystem;

namespace {

// A variable that is set but empty counts as unset and gives the fallback.
fs::path fromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0 ? fs::path(value) : fs::path(fallback);
}

// Little-endian: bytes 34 12 (hex) with size 2 give 0x1234. There is no bounds check, so the
// caller must make sure that at + size lies inside the string.
uint32_t le(const std::string& bytes, std::size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        // Without the cast, a byte from 128 up could be sign-extended and overwrite the higher
        // bits.
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    }
    return value;
}

bool wordCharacter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128;
}

}  // namespace

fs::path dataRoot() { return fromEnvironment("KORALI_DATA_ROOT", VOICE_TEST_DATA_ROOT); }
fs::path sourceRoot() { return fromEnvironment("KORALI_SOURCE_DIR", VOICE_TEST_SOURCE_DIR); }
fs::path diphoneFolder() { return dataRoot() / "lumira" / "som" / "difones"; }
fs::path lettersFolder() { return dataRoot() / "lumira" / "som" / "letras"; }
fs::path program(const std::string& name) { return fromEnvironment("KORALI_BIN_DIR", VOICE_TEST_BIN_DIR) / name; }

std::string voiceEnvironment(const TempFolder& settings, const std::string& audio) {
    fs::create_directories(settings.path() / "Korali");
    // With drive C set to the data root below, these two paths name the same folders as
    // lettersFolder() and diphoneFolder().
    writeFile(settings.path() / "Korali" / "Korali.ini",
              "[TRADUTOR]\r\ndirLetras=c:\\lumira\\som\\letras\r\nDIRDIFONES=c:\\lumira\\som\\difones\r\n");
    // Ends in a space so that a command can be appended directly; the shell then sets the
    // variables for that command alone. The settings folder must outlive the run.
    return "XDG_CONFIG_HOME='" + settings.path().string() + "' KORALI_DRIVE_C='" + dataRoot().string() +
           "' KORALI_CONSOLE=headless KORALI_AUDIO='" + audio + "' ";
}

std::string runCommand(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string out;
    char buffer[65536];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, n);
    }
    // A non-zero exit status discards even the output already read.
    return pclose(pipe) == 0 ? out : std::string();
}

std::string readFile(const fs::path& path) { return testing::readFileAt(path); }

void writeFile(const fs::path& path, const std::string& bytes) { testing::writeFileAt(path, bytes); }

std::vector<std::string> wordListRuns() {
    std::ifstream in("/usr/share/dict/brazilian");
    std::vector<std::string> runs;
    std::string word;
    while (std::getline(in, word)) {
        // A word that code page 1252 cannot hold becomes empty text and adds no run.
        const std::string text = platform::utf8ToCp1252Exact(word).value_or("");
        std::string run;
        // The added space closes a run that reaches the end of the word. A hyphen splits:
        // "guarda-chuva" gives "guarda" and "chuva".
        for (const char c : text + " ") {
            if (wordCharacter(static_cast<unsigned char>(c))) {
                run += c;
            } else if (!run.empty()) {
                runs.push_back(run);
                run.clear();
            }
        }
    }
    return runs;
}

std::vector<Transcription> transcribe(const std::vector<std::string>& lines) {
    const TempFolder work{"voice"};
    std::string input;
    for (const std::string& line : lines) {
        input += platform::cp1252ToUtf8(line) + "\n";
    }
    writeFile(work.path() / "in.txt", input);
    std::istringstream out(runCommand(voiceEnvironment(work, "null") + "'" + program("korali-phonemes").string() +
                                      "' < '" + (work.path() / "in.txt").string() + "'"));
    std::vector<Transcription> result;
    std::string line;
    while (std::getline(out, line)) {
        const auto tab = line.find('\t');
        Transcription t{line.substr(0, tab), {}};
        // Without a tab the whole line is the phoneme string and the units stay empty.
        std::istringstream units(tab == std::string::npos ? "" : line.substr(tab + 1));
        for (std::string unit; units >> unit;) {
            t.units.push_back(unit);
        }
        result.push_back(std::move(t));
    }
    return result;
}

std::vector<Entry> readDatabase() {
    const std::string index = readFile(diphoneFolder() / "DIFONES2.IND");
    const std::string samples = readFile(diphoneFolder() / "DIFONES2.DIF");
    std::vector<Entry> entries;
    // Records are 15 bytes: name length at 0, name at 1 to 8, sample count at 9, position at 11.
    // An incomplete record at the end is ignored.
    for (std::size_t at = 0; at + 15 <= index.size(); at += 15) {
        const std::size_t length = std::min<std::size_t>(static_cast<uint8_t>(index[at]), 8);
        const std::size_t count = le(index, at + 9, 2);
        const std::size_t position = le(index, at + 11, 4);
        Entry entry{index.substr(at + 1, length), {}};
        // An entry pointing outside the sample file is kept without samples, so positions in the
        // result still match the index.
        if (position + count <= samples.size()) {
            entry.samples.assign(samples.begin() + position, samples.begin() + position + count);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

int distanceFromSilence(uint8_t sample) { return std::abs(static_cast<int>(sample) - 128); }

int peakLevel(const std::vector<uint8_t>& samples) {
    int peak = 0;
    for (const uint8_t sample : samples) {
        peak = std::max(peak, distanceFromSilence(sample));
    }
    return peak;
}

// Samples 118 and 138 both lie 10 from silence, so their RMS is 10. An empty range gives 0; to
// must not exceed the sample count.
double rmsLevel(const std::vector<uint8_t>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        sum += distanceFromSilence(samples[i]) * distanceFromSilence(samples[i]);
    }
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

Wave readWave(const fs::path& path) {
    const std::string bytes = readFile(path);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return {};
    }
    Wave wave;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = le(bytes, at + 4, 4);
        // The body starts at at + 8, and 24 bytes reach just past the bits field, the last one
        // read here.
        if (id == "fmt " && at + 24 <= bytes.size()) {
            wave.channels = static_cast<int>(le(bytes, at + 10, 2));
            wave.rate = static_cast<int>(le(bytes, at + 12, 4));
            wave.bits = static_cast<int>(le(bytes, at + 22, 2));
        } else if (id == "data") {
            wave.headerSize = at + 8;
            // A stated length beyond the end of the file is cut to the bytes present.
            wave.samples.assign(bytes.begin() + static_cast<long>(at + 8),
                                bytes.begin() + static_cast<long>(std::min(bytes.size(), at + 8 + size)));
            return wave;
        }
        // Chunks are padded to an even length: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return {};
}

}  // namespace korali::voicetest
