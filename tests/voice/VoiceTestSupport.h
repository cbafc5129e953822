// Helpers of the voice tests: the generated data in the build's data root, the build's
// programs, a private settings folder, and the Brazilian Portuguese word list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace korali::voicetest {

std::filesystem::path dataRoot();            // KORALI_DATA_ROOT
std::filesystem::path sourceRoot();          // KORALI_SOURCE_DIR
std::filesystem::path diphoneFolder();       // <data root>/lumira/som/difones
std::filesystem::path lettersFolder();       // <data root>/lumira/som/letras
std::filesystem::path program(const std::string& name);  // KORALI_BIN_DIR/name

using korali::testing::TempFolder;

// Environment for a program of the build: settings in `settings` that point the built-in
// voice at the generated data, the headless console and the given audio backend.
std::string voiceEnvironment(const TempFolder& settings, const std::string& audio);

// Runs a shell command with its standard input from a file; its standard output, or
// nothing when the command fails.
std::string runCommand(const std::string& command);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Runs of the reader's word characters (letters and bytes 128-255) of every word of the
// list, in code page 1252; empty when the list is missing.
std::vector<std::string> wordListRuns();

// korali-phonemes over the lines: for each, the phoneme string and the units.
struct Transcription {
    std::string phonemes;
    std::vector<std::string> units;
};
std::vector<Transcription> transcribe(const std::vector<std::string>& lines);

struct Entry {
    std::string name;
    std::vector<uint8_t> samples;
};
std::vector<Entry> readDatabase();  // every entry of DIFONES2, in index order

// Levels of 8-bit sound (128 is silence): how far a sample lies from silence, the loudest
// sample, and the RMS of samples [from, to).
int distanceFromSilence(uint8_t sample);
int peakLevel(const std::vector<uint8_t>& samples);
double rmsLevel(const std::vector<uint8_t>& samples, std::size_t from, std::size_t to);

struct Wave {
    int channels = 0, rate = 0, bits = 0;
    std::size_t headerSize = 0;
    std::vector<uint8_t> samples;
};
// Parses a RIFF file; an empty result when it is not one.
Wave readWave(const std::filesystem::path& path);

}  // namespace korali::voicetest
