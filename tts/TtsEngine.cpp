#include "tts/TtsEngine.h"

#include "platform/system/Text.h"
#include "tts/Letters.h"
#include "tts/PhoLines.h"
#include "tts/Prosody.h"
#include "tts/TextNormaliser.h"
#include "tts/Transcription.h"

namespace korali::tts {
namespace {

std::string lastError;
double durationFactor = 1.0;
double pitchFactor = 1.0;

std::string_view orDefault(std::string_view name, std::string_view fallback) {
  return name.empty() ? fallback : name;
}

bool fail(const char* utf8Message) {
  lastError = platform::cp1252(utf8Message);
  return false;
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
  auto pho = buildPhoLines(ttsPhonemeList(text), durationFactor, pitchFactor);
  // An empty line (a word separator) is not sent unless it is the last one.
  std::vector<std::string> sent;
  sent.reserve(pho.size());
  for (std::size_t i = 0; i < pho.size(); ++i) {
    if (!pho[i].empty() || i + 1 == pho.size()) sent.push_back(std::move(pho[i]));
  }
  return sent;
}

}  // namespace korali::tts
