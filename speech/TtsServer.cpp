/*
 * Fits the tts engine to the dispatcher's five operations and works out where its data files lie.
 * ttsServerStart must run before the first start, which hands the stored names to the engine.
 * Asking whether it speaks also acts: a pending key stops the speech, and finish waits by asking.
 */
#include "speech/TtsServer.h"

#include <array>

#include "console/Console.h"
#include "platform/system/Paths.h"
#include "settings/ConfigStore.h"
#include "tts/MbrolaLibrary.h"
#include "tts/TtsEngine.h"

namespace korali {
namespace {

// Wakes a wait for window messages; it carries nothing.
constexpr std::uint32_t kWakeUpMessage = 2980;

// start and ttsDataFile use these positions, so the order must stay.
constexpr std::array<const char*, 5> kExtensions = {".nrl", ".exc", ".abr", ".pro", ".dfn"};

std::string databaseName;
std::array<std::string, kExtensions.size()> dataFiles;

void stop() {
  tts::ttsStop();
  console::postToConsole(kWakeUpMessage);
}

bool start(int, int rate, int pitch, const std::string& outputFile) {
  tts::ttsSetOutputFile(outputFile);
  const bool ok = tts::ttsInit(databaseName, dataFiles[0], dataFiles[1], dataFiles[2], dataFiles[3], dataFiles[4]);
  tts::ttsSetFactors(ttsDurationFactor(rate), ttsPitchFactor(pitch));
  return ok;
}

void speak(const std::string& text) {
  tts::ttsSpeak(text);
  console::postToConsole(kWakeUpMessage);
}

bool isSpeaking(bool) {
  bool speaking = tts::ttsIsSpeaking();
  if (console::keyPressed()) {
    stop();
    speaking = false;
  }
  console::postToConsole(kWakeUpMessage);
  return speaking;
}

void finish() {
  while (isSpeaking(false)) console::sleepAndPump(500);
  stop();
  tts::ttsFinish();
}

constexpr SpeechServer kServer{start, speak, isSpeaking, stop, finish};

}  // namespace

void ttsServerStart() {
  databaseName = readSettingOr("SABIATTS", "MBROLA_DB", "br4");
  std::string folder = readSetting("SABIATTS", "DIR");
  std::string base = readSetting("SABIATTS", "BASE");
  if (folder.empty()) folder = tts::ttsFolder() + "\\";
  if (base.empty()) base = "portug";
  if (!folder.ends_with('\\')) folder += '\\';
  // Only the .nrl file is looked for; without it the sabiatts subfolder is taken unchecked.
  if (!platform::fileExists(folder + base + ".nrl")) folder += "sabiatts\\";
  for (std::size_t i = 0; i < kExtensions.size(); ++i) dataFiles[i] = folder + base + kExtensions[i];
}

const SpeechServer& ttsServer() { return kServer; }

// Rate 0 gives 0.8 and 3 gives 0.6; the factor stays above 0 only for rates below 12.
double ttsDurationFactor(int rate) { return 0.8 - rate / 15.0; }

// Pitch 0 gives 1, 11 gives 2.
double ttsPitchFactor(int pitch) { return (pitch + 11) / 11.0; }

// An index outside 0 to 4 throws std::out_of_range.
const std::string& ttsDataFile(int index) { return dataFiles.at(static_cast<std::size_t>(index)); }

}  // namespace korali
