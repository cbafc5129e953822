#include "speech/SpeechOut.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <string_view>

#include "console/Console.h"
#include "diphone/DiphoneSynth.h"
#include "platform/system/Files.h"
#include "platform/system/Notices.h"
#include "platform/system/Text.h"
#include "settings/ConfigStore.h"
#include "settings/SettingValues.h"
#include "sound/Speaking.h"
#include "sound/WavPlayer.h"
#include "speech/BuiltinReader.h"
#include "speech/RecordedVoice.h"
#include "speech/SpeechServer.h"
#include "tools/ExitCodes.h"

namespace korali {
namespace {

constexpr std::uint32_t kBuiltinRate = 11025;
constexpr int kLongClick = 256;
constexpr int kShortClick = 128;
constexpr const char* kDefaultClipsFolder = "c:\\lumira\\som\\letras";

struct State {
  bool started = false;  // between speechStart and speechFinish
  bool serverActive = false;
  bool unspokenKeyStored = false;  // KORALI/CARACTERESNAOFALAR has had its default stored
  int clickLength = kLongClick;
  std::array<unsigned char, 44 + kLongClick> click{};
};

State state;

// Numbers beyond the range of int keep their sign at the end of that range.
int clampedInt(std::int64_t value) {
  constexpr std::int64_t lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(value, lowest, highest));
}

int leadingInteger(std::string_view value) { return clampedInt(parseIntSetting(value).value); }

int integerOr(std::string_view value, int fallback) {
  const IntSetting parsed = parseIntSetting(value);
  return parsed.valid ? clampedInt(parsed.value) : fallback;
}

bool startsWithS(std::string_view section, std::string_view key, std::string_view fallback) {
  return yesIfStartsWithS(readSettingOr(section, key, fallback));
}

void applyLegacySetting() { setLegacyMode(yesIfStartsWithS(readSetting("KORALI", "LEGADO"))); }

// A folder ending in "/" (a POSIX path in the settings) needs no "\" after it.
std::string withBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

// Empty gives 0 (no magnification); anything not a number from 0 to 10 gives 3.
int magnificationLevel() {
  const std::string value = readSetting("BAIXAVISAO", "AMPLIACAO");
  if (value.empty()) return 0;
  const IntSetting parsed = parseIntSetting(value);
  return parsed.valid && parsed.value >= 0 && parsed.value <= 10 ? static_cast<int>(parsed.value) : 3;
}

int chooseSpeed(int speed) {
  if (speed < 1) speed = leadingInteger(readSetting("TRADUTOR", "VELOCIDADE"));
  return speed < 1 || speed > 5 ? 3 : speed;
}

// The built-in voice's timing for a speed whose keys are missing, chosen with its units by the
// recogniser check (data/difones/README.md): the cut is as small as keeps every stressed
// syllable at least 1.15 times as long as unstressed (unstressed syllables cut shorter lose their
// vowels), the minimum stays below the shortest unit with a vowel over 1.15, and the word pause
// is short: sentences were heard best with 150 to 200 samples, worse with more or less.
struct SynthTiming {
  int cut, minimum, wordPause;
};
constexpr SynthTiming kDefaultTiming[5] = {
    {350, 900, 250}, {350, 800, 200}, {350, 600, 150}, {600, 550, 150}, {650, 500, 150}};

void applySynthesizerSettings(int speed) {
  const std::string digit(1, static_cast<char>('0' + speed));
  const auto key = [&](std::string_view base) {
    return readSetting("SINTETIZADOR", std::string(base) + digit);
  };
  const SynthTiming& defaults = kDefaultTiming[speed - 1];
  const std::string cut = key("CORTEFON");
  synthSetTiming(cut.empty() ? defaults.cut : leadingInteger(cut), integerOr(key("SOBRAFON"), defaults.minimum),
                 integerOr(key("INTERPAL"), defaults.wordPause));
  setCutSpeech(yesUnlessEmptyOrN(key("CORTAFALA")));
  setFastPlay(yesUnlessEmptyOrN(key("RAPIDINHO")));
  setReaderPauses(integerOr(key("PAUSAPONTO"), 250), integerOr(key("PAUSAVIRG"), 150),
                  integerOr(key("PAUSADOISPONTOS"), 200));
}

[[noreturn]] void failStart(int code) {
  console::setExitCode(kExitFailure);  // the wait below may end the program too
  std::cout << platform::cp1252("Erro de inicialização: ") << code << "\r\n"
            << "Banco de dados de voz: " << diphoneDatabaseName() << "\r\n"
            << std::flush;
  synthFinish();
  std::string line;
  std::getline(std::cin, line);
  console::quitProgram();
}

bool activeServerSpeaking() { return serverIsSpeaking(false); }

void stopActiveServer() {
  if (serverIsSpeaking(false) || serverType() == 3) stopServer();
}

constexpr ServerVoice kServerVoice{activeServerSpeaking, stopActiveServer};

void setServerActive(bool active) {
  state.serverActive = active;
  setServerVoice(active ? &kServerVoice : nullptr);
}

// What the user chose and why it is not heard, said once: on the console, on standard
// error and with the built-in voice, which speaks from then on.
void tellBuiltinVoiceSpeaks(const std::string& what, const std::string& why) {
  const std::string notice = what + why + platform::cp1252(". Continua a voz interna.");
  platform::noticeToUser(notice);
  readWithBuiltinVoice(notice);
}

void startConfiguredServer() {
  setServerActive(false);
  if (!yesUnlessEmptyOrN(readSetting("TRADUTOR", "SAPI"))) return;
  const int voice = leadingInteger(readSetting("SERVFALA", "VOZ"));
  int rate = leadingInteger(readSetting("SERVFALA", "VELOCIDADE"));
  const int pitch = leadingInteger(readSetting("SERVFALA", "TOM"));
  const int type = leadingInteger(readSetting("SERVFALA", "TIPOSAPI"));
  if (type != 4 && rate > 10) rate = 0;
  setServerActive(startServer(voice, rate, pitch, type, ""));
  if (state.serverActive) return;
  if (const std::string why = serverTrouble(); !why.empty()) {
    tellBuiltinVoiceSpeaks(platform::cp1252("A voz do sistema não pôde ser usada: "), why);
  }
}

// A server whose voice is no longer heard is let go once, and the user told why.
bool leftLostServer() {
  const std::string why = serverTrouble();
  if (why.empty()) return false;
  finishServer();
  setServerActive(false);
  tellBuiltinVoiceSpeaks(platform::cp1252("A voz do sistema parou: "), why);
  return true;
}

// A short burst above the silent level followed by silence.
void fillClick() {
  std::minstd_rand random(std::random_device{}());
  std::uniform_int_distribution<int> burst(0, 59);
  unsigned char* samples = state.click.data() + 44;
  for (int i = 0; i < state.clickLength; ++i)
    samples[i] = static_cast<unsigned char>(i < state.clickLength / 4 ? 128 + burst(random) : 128);
}

// readSettingOr stores the empty default again on every call while the key is empty, and
// every store rewrites the settings file to disk, which would delay each line; once the
// default is stored, an empty value is taken as it is.
std::string unspokenCharacters() {
  if (state.unspokenKeyStored && readSetting("KORALI", "CARACTERESNAOFALAR").empty()) return "";
  state.unspokenKeyStored = true;
  return readSettingOr("KORALI", "CARACTERESNAOFALAR", "");
}

// Characters listed in KORALI/CARACTERESNAOFALAR are said as blanks.
std::string withoutUnspokenCharacters(std::string text) {
  if (text.size() <= 1) return text;
  for (char listed : unspokenCharacters()) {
    if (listed == ' ') continue;
    for (char& c : text)
      if (c == listed) c = ' ';
  }
  return text;
}

}  // namespace

void speechOutStart() {
  state = State{};
  speakingStart();
  startsWithS("KORALI", "FALANDO", "Sim");
  applyLegacySetting();
  startsWithS("KORALI", "ECOAROPCAO", "Sim");
  startsWithS("KORALI", "FALARTUDO", "Sim");
  state.clickLength = startsWithS("KORALI", "BIPSCLECSCURTOS", "NAO") ? kShortClick : kLongClick;
  fillClick();
}

void speechOutStop() {
  if (state.started) speechFinish();
}

void speechStart(int speed, const std::string& clipsFolder) {
  prepareSoundDevice();
  if (magnificationLevel() != 0) console::ensureConsoleWindow();
  applyLegacySetting();
  applySynthesizerSettings(chooseSpeed(speed));
  if (const int code = synthInit(); code != 0) failStart(code);
  const std::string named = readSetting("TRADUTOR", "DIRLETRAS");
  setClipFolders(synthLettersFolder(), withBackslash(named.empty() ? kDefaultClipsFolder : named),
                 withBackslash(clipsFolder));
  state.started = true;
  startConfiguredServer();
}

void speakLine(const std::string& text) { speakLine(text, text); }

void speakLine(const std::string& shown, const std::string& spoken) {
  const platform::FileReadRound round;  // the settings and clips, looked at once for the line
  std::cout << shown << std::flush;
  speakText(spoken);
  std::cout << "\r\n" << std::flush;
}

void speakText(const std::string& text) {
  const std::string spoken = withoutUnspokenCharacters(text);
  if (state.serverActive) {
    waitWhileSpeaking();
    if (console::keyPressed()) return;
    if (!leftLostServer()) serverSpeak(spoken);
    if (state.serverActive && !leftLostServer()) {
      markPendingSpeech();
      return;
    }
  }
  readWithBuiltinVoice(spoken);
}

void playClick() {
  waitPendingSpeech();
  const bool cut = cutSpeech();
  setCutSpeech(false);
  buildWaveHeader(state.click.data(), static_cast<std::uint32_t>(state.clickLength), kBuiltinRate, 8, 1);
  playImage(state.click.data());
  waitWhileSpeaking();
  setCutSpeech(cut);
}

void discardPendingKeys() {
  while (console::keyPressed()) console::readKey();
}

void speechFinish() {
  waitWhileSpeaking();
  if (state.serverActive) leftLostServer();
  stopSpeech();
  if (state.serverActive) {
    finishServer();
    setServerActive(false);
  }
  synthFinish();
  state.started = false;
}
}  // namespace korali
