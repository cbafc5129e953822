#include "tts/TtsEngine.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/system/Paths.h"
#include "platform/system/Text.h"
#include "sound/WavPlayer.h"
#include "tts/MbrolaLibrary.h"
#include "tts/Letters.h"
#include "tts/PhoLines.h"
#include "tts/Prosody.h"
#include "tts/TextNormaliser.h"
#include "tts/Transcription.h"

namespace korali::tts {
namespace {

constexpr std::uint32_t kSampleRate = 16000;
constexpr std::size_t kHeaderSize = 44;
constexpr int kTransferSamples = 64000;
// Sound goes to the player in chunks below two seconds, so a long text starts sounding
// while the rest is still being synthesised; the last chunk is never shorter than 256 bytes.
constexpr std::size_t kChunkLimit = 64000;
constexpr std::size_t kShortestChunk = 256;

std::string lastError;
double durationFactor = 1.0;
double pitchFactor = 1.0;
std::string databasePath;
std::string outputFileName;
std::string logFileName;
std::FILE* outputFile = nullptr;  // open while writing to a file
SpeakFault speakFault;

std::array<std::int16_t, kTransferSamples> transfer;
// The WAV file is written in pieces of this size, not in the library's default 4 KB ones.
std::array<char, 1 << 17> fileBuffer;
std::array<unsigned char, kHeaderSize + kChunkLimit> image;
std::size_t imageFill = 0;
// A text opens with the pause of its first boundary; heard before every line, it is only lag,
// so the silent samples before a text's first sound are dropped. Pho lines given as they are
// keep theirs.
bool droppingLeadingSilence = false;

std::string_view orDefault(std::string_view name, std::string_view fallback) {
  return name.empty() ? fallback : name;
}

bool fail(const char* utf8Message) {
  lastError = platform::cp1252(utf8Message);
  return false;
}

// The player's header with the block alignment of 16-bit mono sound (2), which the
// player's own 8-bit images leave at 1.
void buildHeader(unsigned char* header, std::size_t dataSize) {
  buildWaveHeader(header, static_cast<std::uint32_t>(dataSize), kSampleRate, 16, 1);
  header[32] = 2;
  header[33] = 0;
}

std::FILE* openFile(const std::string& name, const char* mode) {
  return std::fopen(platform::hostPath(name).c_str(), mode);
}

// A path as the user knows it, in code page 1252.
std::string shownPath(const std::string& systemPath) { return platform::utf8ToCp1252(platform::hostPath(systemPath)); }

// What the synthesizer says went wrong, in code page 1252; `otherwise` when it says nothing.
std::string synthesizerReason(std::string_view otherwiseUtf8) {
  std::array<char, 256> text{};
  mbrola().lastErrorText(text.data(), static_cast<int>(text.size()));
  return text[0] != '\0' ? platform::utf8ToCp1252(text.data()) : platform::cp1252(otherwiseUtf8);
}

// The header of the finished file gives its exact data size. It goes through the handle
// ttsInit opened, never by name: the name may be set anew by now, or stand for another file.
void completeOutputFile() {
  if (outputFile == nullptr) return;
  std::FILE* file = std::exchange(outputFile, nullptr);
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    std::array<unsigned char, kHeaderSize> header;
    buildHeader(header.data(), size > static_cast<long>(kHeaderSize) ? size - kHeaderSize : 0);
    if (std::fseek(file, 0, SEEK_SET) == 0) std::fwrite(header.data(), 1, header.size(), file);
  }
  std::fclose(file);
}

void closeMbrola() {
  if (mbrolaLoaded()) mbrola().close();
  unloadMbrola();
}

// After a failed write or read the library is started afresh; when it cannot be loaded
// again the engine stays silent until the next ttsInit.
void recoverMbrola() {
  closeMbrola();
  if (loadMbrola()) mbrola().init(platform::hostPath(databasePath).c_str());
}

void handOverImage() {
  buildHeader(image.data(), imageFill);
  playImage(image.data());
  imageFill = 0;
}

bool deliver(const unsigned char* bytes, std::size_t count) {
  if (outputFile != nullptr) return std::fwrite(bytes, 1, count, outputFile) == count;
  // The image goes to the player as soon as it holds a chunk's worth; one read may bring
  // several chunks.
  while (count > 0) {
    const std::size_t piece = std::min(count, kChunkLimit - 2 - imageFill);
    std::memcpy(image.data() + kHeaderSize + imageFill, bytes, piece);
    imageFill += piece;
    bytes += piece;
    count -= piece;
    if (imageFill == kChunkLimit - 2) handOverImage();
  }
  return true;
}

void handOverRest() {
  if (outputFile != nullptr || imageFill == 0) return;
  if (imageFill < kShortestChunk) {
    std::fill(image.begin() + kHeaderSize + imageFill, image.begin() + kHeaderSize + kShortestChunk, 0);
    imageFill = kShortestChunk;
  }
  handOverImage();
}

// The first fault of a text is the one reported; the rest of the text is still spoken.
bool noteFault(std::size_t line, std::string reason) {
  if (speakFault.reason.empty()) speakFault = {line, std::move(reason)};
  return false;
}

bool lineFailed(std::size_t line) {
  noteFault(line, synthesizerReason("o sintetizador recusou a linha"));
  recoverMbrola();
  return false;
}

// Reads until the synthesizer has nothing more for now; false after a failed read or write.
bool readSamples(std::size_t line) {
  bool delivered = true;
  for (;;) {
    const int count = mbrola().read(transfer.data(), kTransferSamples);
    if (count < 0) return lineFailed(line);
    if (count == 0) return delivered;
    const std::int16_t* end = transfer.data() + std::min(count, kTransferSamples);
    const std::int16_t* first = transfer.data();
    if (droppingLeadingSilence) {
      first = std::find_if(first, end, [](std::int16_t sample) { return sample != 0; });
      droppingLeadingSilence = first == end;
    }
    const auto bytes = static_cast<std::size_t>(end - first) * 2;
    if (!deliver(reinterpret_cast<const unsigned char*>(first), bytes)) {
      delivered = noteFault(0, platform::cp1252("o arquivo de saída não pôde ser gravado"));
    }
  }
}

void appendToLog(const std::vector<std::string>& phoLines) {
  if (logFileName.empty()) return;
  std::FILE* log = openFile(logFileName, "ab");
  if (log == nullptr) return;
  for (const auto& line : phoLines) std::fprintf(log, "%s\n", line.c_str());
  std::fprintf(log, ";---------------------------------------\n");
  std::fclose(log);
}

// An empty line (a word separator) is not sent unless it is the last one.
bool isSent(const std::vector<std::string>& pho, std::size_t i) { return !pho[i].empty() || i + 1 == pho.size(); }

bool synthesise(const std::vector<std::string>& phoLines) {
  appendToLog(phoLines);
  mbrola().reset();
  mbrola().setNoError(-63);
  bool ok = true;
  imageFill = 0;
  std::string sent;
  for (std::size_t i = 0; i < phoLines.size() && mbrolaLoaded(); ++i) {
    if (!isSent(phoLines, i)) continue;
    sent = phoLines[i];
    sent += "\r\n";
    if (mbrola().write(sent.c_str()) < 0) {
      ok = lineFailed(i + 1);
      if (!mbrolaLoaded()) break;
    }
    if (i + 1 == phoLines.size()) mbrola().flush();
    ok = readSamples(i + 1) && ok;
  }
  handOverRest();
  return ok;
}

std::vector<std::string> sentLines(std::vector<std::string> pho) {
  std::vector<std::string> sent;
  sent.reserve(pho.size());
  for (std::size_t i = 0; i < pho.size(); ++i) {
    if (isSent(pho, i)) sent.push_back(std::move(pho[i]));
  }
  return sent;
}

bool speak(const std::vector<std::string>& phoLines, bool dropLeadingSilence) {
  speakFault = {};
  droppingLeadingSilence = dropLeadingSilence;
  if (phoLines.empty()) return true;
  if (!mbrolaLoaded()) return noteFault(0, platform::cp1252("o sintetizador não está carregado"));
  // Our own 16-bit sound plays as it is: neither faster nor cut to 8 bits.
  const bool wasFast = fastPlay();
  const bool wasCut = cutSpeech();
  setFastPlay(false);
  setCutSpeech(false);
  const bool ok = synthesise(phoLines);
  setFastPlay(wasFast);
  setCutSpeech(wasCut);
  return ok;
}

}  // namespace

bool loadTtsData(std::string_view rulesFile, std::string_view exceptionsFile, std::string_view abbreviationsFile,
                 std::string_view prosodyFile, std::string_view diphoneFile, MessageShower show) {
  releaseTtsData();
  if (!loadRules(orDefault(rulesFile, "portug.nrl")) || !loadExceptions(orDefault(exceptionsFile, "portug.exc"))) {
    return fail("Erro na base de dados de português");
  }
  if (!loadAbbreviations(orDefault(abbreviationsFile, "portug.abr"))) {
    return fail("Erro no arquivo de abreviaturas");
  }
  if (!loadProsody(orDefault(prosodyFile, "portug.pro"), show) || !loadDiphoneList(orDefault(diphoneFile, "portug.dfn"))) {
    return fail("Erro no arquivo de prosódia");
  }
  return true;
}

void releaseTtsData() {
  releaseRules();
  releaseExceptions();
  releaseAbbreviations();
  releaseDiphoneList();
}

const std::string& ttsLastError() { return lastError; }

void ttsStart() { ttsSetFactors(1.0, 1.0); }

void ttsSetOutputFile(std::string_view name) { outputFileName = name; }

void ttsSetLogFile(std::string_view name) { logFileName = name; }

bool ttsInit(std::string_view, std::string_view rulesFile, std::string_view exceptionsFile,
             std::string_view abbreviationsFile, std::string_view prosodyFile, std::string_view diphoneFile) {
  // A second start begins from a clean library and a finished file.
  completeOutputFile();
  closeMbrola();
  lastError.clear();
  if (!loadMbrola(&lastError)) return false;
  const std::string folder = ttsFolder();
  databasePath = folder + "\\br4";
  if (!platform::fileExists(databasePath)) databasePath = folder + "\\sabiatts\\br4";
  if (!platform::fileExists(databasePath)) databasePath = "\\lumira\\sabiatts\\br4";
  if (mbrola().init(platform::hostPath(databasePath).c_str()) < 0) {
    lastError = platform::cp1252("a voz ") + shownPath(databasePath) + ": " + synthesizerReason("não pôde ser carregada");
    unloadMbrola();
    return false;
  }
  if (!loadTtsData(rulesFile, exceptionsFile, abbreviationsFile, prosodyFile, diphoneFile)) return false;
  if (outputFileName.empty()) {
    mbrola().setNoError(0);
    return true;
  }
  outputFile = openFile(outputFileName, "wb");
  if (outputFile == nullptr) return fail("Arquivo de saída não pode ser criado");
  std::setvbuf(outputFile, fileBuffer.data(), _IOFBF, fileBuffer.size());
  std::array<unsigned char, kHeaderSize> header;
  buildHeader(header.data(), 0);
  if (std::fwrite(header.data(), 1, header.size(), outputFile) != header.size() || std::fflush(outputFile) != 0) {
    std::fclose(outputFile);
    outputFile = nullptr;
    return fail("Arquivo de saída não pode ser criado");
  }
  return true;
}

bool ttsSpeak(std::string_view text) {
  if (trimBlanks(text).empty()) return true;
  return speak(ttsPhoLines(text), true);
}

bool ttsSpeakPhoLines(const std::vector<std::string>& phoLines) { return speak(phoLines, false); }

const SpeakFault& ttsSpeakFault() { return speakFault; }

bool ttsIsSpeaking() { return outputFile == nullptr && isPlaying(); }

void ttsStop() {
  if (outputFile == nullptr) stopPlaying();
}

void ttsFinish() {
  completeOutputFile();
  releaseTtsData();
  closeMbrola();
}

void ttsSetFactors(double duration, double pitch) {
  durationFactor = duration;
  pitchFactor = pitch;
}

std::vector<std::string> ttsPhonemeList(std::string_view text) {
  const auto patterns = assignPatterns(tokenizeForProsody(normaliseText(text)));
  return transcribeTokens(patterns);
}

std::vector<std::string> ttsPhoLines(std::string_view text) {
  if (trimBlanks(text).empty()) return {};
  return sentLines(buildPhoLines(ttsPhonemeList(text), durationFactor, pitchFactor));
}

}  // namespace korali::tts
