// The speech front door: its settings, the rule that a key silences speech, the click, the
// hand-over to a speech server, and a line from speakLine to the sound device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "console/Console.h"
#include "console/ConsoleTesting.h"
#include "platform/audio/AudioTesting.h"
#include "settings/ConfigStore.h"
#include "settings/ProfileFile.h"
#include "sound/WavPlayer.h"
#include "speech/Modules.h"
#include "speech/RecordedVoice.h"
#include "speech/SpeechOut.h"
#include "speech/SpeechServer.h"
#include "tests/speech/StartedVoice.h"

namespace korali {
namespace {

using testing::queuedSamples;
using Units = std::vector<std::string>;
using platform::testing::AudioCall;
using platform::testing::audioEvents;

// Reads the per-user file itself, so a test sees what was really written there. The default
// "(missing)" tells an absent key from one that is present but empty.
std::string settingIn(const testing::VoiceFixture& voice, const char* section, const char* key) {
  std::string value;
  getPrivateProfileString(section, key, "(missing)", value, 200, voice.hostFile("config/Korali/Korali.ini"));
  return value;
}

// Keys absent from the file are added with their defaults, while the FALARTUDO given keeps its
// value. CARACTERESNAOFALAR is not among those written at start; it appears once a text of several
// characters is spoken.
TEST(SpeechOutStart, WritesTheDefaultsOfItsFlagsBack) {
  testing::VoiceFixture voice;
  voice.writeSettings("[KORALI]\r\nFALARTUDO=Nao\r\n");
  startModules();
  EXPECT_EQ(settingIn(voice, "KORALI", "FALANDO"), "Sim");
  EXPECT_EQ(settingIn(voice, "KORALI", "ECOAROPCAO"), "Sim");
  EXPECT_EQ(settingIn(voice, "KORALI", "FALARTUDO"), "Nao");
  EXPECT_EQ(settingIn(voice, "KORALI", "BIPSCLECSCURTOS"), "NAO");
  EXPECT_EQ(settingIn(voice, "KORALI", "CARACTERESNAOFALAR"), "(missing)");
  stopModules();
}

// LEGADO switches the legacy copy on after FALANDO was read: FALANDO still gets its default
// in the per-user file, while ECOAROPCAO is found in the copy in the Windows folder.
TEST(SpeechOutStart, TurnsTheLegacyCopyOnAfterTheFirstFlag) {
  testing::VoiceFixture voice;
  voice.writeSettings("[KORALI]\r\nLEGADO=sim\r\n");
  std::ofstream(voice.hostFile("windows/Korali.ini"), std::ios::binary)
      << "[KORALI]\r\nFALANDO=Nao\r\nECOAROPCAO=Nao\r\n";
  startModules();
  EXPECT_TRUE(legacyMode());
  EXPECT_EQ(settingIn(voice, "KORALI", "FALANDO"), "Sim");
  EXPECT_EQ(settingIn(voice, "KORALI", "ECOAROPCAO"), "(missing)");
  stopModules();
  // The mode is switched back by hand so that later tests in the same process do not start with
  // the legacy copy on.
  setLegacyMode(false);
}

class FrontDoor : public testing::StartedVoice {};

// The settings file is replaced (a new file renamed over it) whenever it is written.
ino_t settingsFileIdentity(const testing::VoiceFixture& voice) {
  // The word struct is needed because stat is also the name of the function called below. An
  // identity of 0 means that the file could not be examined.
  struct stat info {};
  return ::stat(voice.hostFile("config/Korali/Korali.ini").c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(FrontDoor, SpeakingATextLeavesTheUnspokenCharactersKeyOnce) {
  startVoice("", {"$A"});
  speakText("a");
  EXPECT_EQ(settingIn(voice, "KORALI", "CARACTERESNAOFALAR"), "(missing)");  // one character: not read
  speakText("aa");
  EXPECT_EQ(settingIn(voice, "KORALI", "CARACTERESNAOFALAR"), "");
  // Later lines do not write the file again (checked after each: inode numbers come back).
  const ino_t written = settingsFileIdentity(voice);
  for (const char* text : {"aa", "a a"}) {
    speakText(text);
    EXPECT_EQ(settingsFileIdentity(voice), written) << text;
  }
}

// The word pause of the synthesizer comes from the keys of the speed in effect.
TEST_F(FrontDoor, SpeedChoosesTheSynthesizerKeys) {
  // A speed passed to speechStart goes before VELOCIDADE, and 0 means that the setting decides.
  // Whatever falls outside 1 to 5 becomes 3, whether it came from the argument (9) or the setting
  // (7). Leading digits are enough, so "5x" is 5.
  startVoice("", {"$A"});
  const struct {
    const char* velocidade;
    int speed;  // passed to speechStart
    int expectedSpeed;
  } cases[] = {
      {"", 0, 3},  {"4", 0, 4}, {"7", 0, 3},  {"abc", 0, 3},        {"0", 0, 3},
      {"4", 2, 2}, {"4", 9, 3}, {"5x", 0, 5}, {"4294967300", 0, 3},  // 2^32 + 4: beyond every speed, not 4
  };
  for (const auto& c : cases) {
    // The voice of the previous case is ended before its settings are replaced, because the speed
    // is chosen when speech starts.
    speechFinish();
    std::string settings =
        testing::VoiceFixture::voiceSettings() + "VELOCIDADE=" + c.velocidade + "\r\n[SINTETIZADOR]\r\n";
    // Each speed gets a word pause of its own length, so the silence heard between two words shows
    // which key was used: speed 4 reads INTERPAL4 and leaves 400 samples.
    for (int speed = 1; speed <= 5; ++speed)
      settings += "INTERPAL" + std::to_string(speed) + "=" + std::to_string(speed * 100) + "\r\n";
    voice.writeSettings(settings);
    speechStart(c.speed, "");
    restartRecording();
    speakText("a a");
    const auto samples = queuedSamples();
    // The first silent sample is where the pause begins and the next sample that is not 128 is
    // where the second word begins; their distance is the pause in samples.
    const auto first = std::find(samples.begin(), samples.end(), 128);
    const auto second = std::find_if(first, samples.end(), [](std::uint8_t b) { return b != 128; });
    EXPECT_EQ(second - first, c.expectedSpeed * 100) << "VELOCIDADE=" << c.velocidade << " speed " << c.speed;
  }
}

// The key ends in 3 because no VELOCIDADE is set and 0 is passed, which gives speed 3. An empty
// value or one beginning with n or N means no; other text, even "x", means yes.
TEST_F(FrontDoor, FastPlayComesFromTheSpeedsKey) {
  startVoice("", {"$A"});
  const std::pair<const char*, bool> cases[] = {{"S", true}, {"x", true}, {"", false}, {"nao", false}, {"N", false}};
  for (const auto& [value, expected] : cases) {
    speechFinish();
    voice.writeSettings(testing::VoiceFixture::voiceSettings() + "[SINTETIZADOR]\r\nRAPIDINHO3=" + value + "\r\n");
    speechStart(0, "");
    EXPECT_EQ(fastPlay(), expected) << "RAPIDINHO3=" << value;
  }
}

// An empty value and 0 leave the console closed. Other values open it, including a negative number
// and text that is no number at all.
TEST_F(FrontDoor, MagnificationOpensTheConsoleAtStart) {
  const struct {
    const char* ampliacao;
    bool window;
  } cases[] = {{"", false}, {"0", false}, {"2", true}, {"12", true}, {"-1", true}, {"x", true}};
  voice.writeVoice({});
  for (const auto& c : cases) {
    voice.writeSettings(testing::VoiceFixture::voiceSettings() + "[BAIXAVISAO]\r\nAMPLIACAO=" + c.ampliacao +
                        "\r\n");
    // The steps are taken one by one here because each case needs a console that has not been
    // opened yet, which also means closing down and resetting it at the end of the loop.
    startModules();
    console::testing::useInProcessKeys();
    speechStart(0, "");
    EXPECT_EQ(console::consoleWindow() != 0, c.window) << "AMPLIACAO=" << c.ampliacao;
    speechFinish();
    stopModules();
    console::testing::resetConsole();
  }
}

TEST_F(FrontDoor, OwnClipsComeFromTheFolderOfTheProgram) {
  voice.addClip("ola", 200, "meus");
  startVoice("", {}, "c:\\meus");
  playNamedClip("ola");
  EXPECT_EQ(heard(), Units{"ola"});
}

// One call must empty the whole queue: a single key left behind would silence the text that
// follows.
TEST_F(FrontDoor, KeysAreDrained) {
  startVoice("", {"$A"});
  for (char key : {'a', 'b', 'c'}) testing::pressKey(key);
  discardPendingKeys();
  EXPECT_FALSE(console::keyPressed());
  speakText("a");
  EXPECT_EQ(heard(), Units{"$A"});
}

// Plays the click: one buffer, a burst of a quarter of its length above silence, then silence.
void expectOneClick(std::size_t length) {
  playClick();
  const auto buffers = audioEvents(AudioCall::Buffer);
  ASSERT_EQ(buffers.size(), 1u);
  const std::vector<std::uint8_t>& buffer = buffers[0].bytes;
  ASSERT_EQ(buffer.size(), 256u);  // a click of 128 is padded to the shortest buffer
  // The burst is measured on the click's own length, not on the padded buffer: 64 samples for a
  // click of 256, 32 for one of 128. Everything after it, padding included, must be silence.
  const std::size_t burst = length / 4;
  EXPECT_TRUE(
      std::all_of(buffer.begin(), buffer.begin() + burst, [](auto b) { return b >= 128 && b <= 187; }));
  // A buffer of pure silence would pass the range check above, so at least one sample has to rise
  // over 128.
  EXPECT_TRUE(std::any_of(buffer.begin(), buffer.begin() + burst, [](auto b) { return b != 128; }));
  EXPECT_TRUE(std::all_of(buffer.begin() + burst, buffer.end(), [](auto b) { return b == 128; }));
}

TEST_F(FrontDoor, ClickIsABurstThenSilence) {
  startVoice("[SINTETIZADOR]\r\nCORTAFALA3=S\r\n", {});
  expectOneClick(256);
  EXPECT_TRUE(cutSpeech());  // cleared for the click only
}

TEST_F(FrontDoor, ShortClicksAreHalfAsLong) {
  startVoice("[KORALI]\r\nBIPSCLECSCURTOS=sim\r\n", {});
  expectOneClick(128);
}

TEST_F(FrontDoor, LineIsWrittenThenPlayedAsItsUnits) {
  const std::string capture = voice.hostFile("line.wav");
  // The capture is chosen before the voice starts, and the voice is stopped before the file is
  // read back.
  ASSERT_TRUE(platform::testing::selectAudioBackend("wav:" + capture));
  startVoice("[SINTETIZADOR]\r\nINTERPAL3=200\r\n", {"$REDE", "$SEGURA"});
  speakLine("Rede segura");
  EXPECT_EQ(testing::screenRow(0), "Rede segura");
  stopVoice();
  std::vector<std::uint8_t> expected = voice.diphoneSamples("$REDE");
  expected.insert(expected.end(), 200, 128);  // the word pause
  const auto segura = voice.diphoneSamples("$SEGURA");
  expected.insert(expected.end(), segura.begin(), segura.end());
  expected.back() = 128;  // the player ends every short piece on silence
  EXPECT_EQ(testing::capturedSamples(capture), expected);
  platform::testing::selectAudioBackend("null");
}

// A pending key withholds the sound but not the text: later lines still reach the screen, and they
// are spoken again only after the key has been read.
TEST_F(FrontDoor, KeyStopsALongLineAndSilencesLaterLinesUntilRead) {
  voice.addDiphone("$LONGA", 40000);
  startVoice("", {"$A"});
  {
    // The key arrives once the first buffer is out. Uncut, 40,000 samples would need five buffers
    // of 8,192, so finding a single one shows that the rest was dropped. The inner scope ends the
    // key's helper before the next lines are spoken.
    testing::KeyAfterFirstBuffer key;
    speakLine("longa");
  }
  const auto buffers = audioEvents(AudioCall::Buffer);
  ASSERT_EQ(buffers.size(), 1u);
  EXPECT_EQ(buffers[0].bytes.size(), 8192u);
  speakLine("a");
  speakLine("a 7 *");
  EXPECT_EQ(heard(), Units{"$LONGA"});
  EXPECT_EQ(testing::screenRow(0), "longa");
  EXPECT_EQ(testing::screenRow(1), "a");
  EXPECT_EQ(testing::screenRow(2), "a 7 *");
  // Speaking did not consume the key; reading it here is what lets the next line be heard.
  EXPECT_EQ(console::readKey(), 'x');
  speakLine("a");
  EXPECT_EQ(heard(), (Units{"$LONGA", "$A"}));
}

// Speech servers stand in for the real ones: what they were asked is recorded.
struct ServerRecord {
  ServerKind kind{};
  // What the fake's start function answers; a test sets it to false to play a server that cannot
  // start.
  bool startResult = true;
  bool speaking = false;
  int greeting = 0;  // checks of the text still to be said before the server is quiet
  int starts = 0, stops = 0, finishes = 0;
  int voice = 0, rate = 0, pitch = 0;
  std::vector<std::string> spoken;
};

// Shared by the fakes of all kinds, since their functions capture nothing and have no other place
// to keep state. Tests set it before the voice starts and read it afterwards.
ServerRecord record;

// The kind is a template parameter so that a function without captures can still record which
// server was started. Each kind has its own static table, which stays valid after the pointer is
// returned.
template <ServerKind kind>
const SpeechServer* fakeServer() {
  static const SpeechServer server = {
      [](int voice, int rate, int pitch, const std::string&) {
        record.kind = kind, record.voice = voice, record.rate = rate, record.pitch = pitch;
        ++record.starts;
        return record.startResult;
      },
      [](const std::string& text) { record.spoken.push_back(text); },
      [](bool textOnly) {
        // Only a check of the text alone uses up the greeting: with greeting at 3, three such
        // checks answer true and the fourth gives the speaking flag. Other checks leave the count
        // untouched.
        if (!textOnly || record.greeting == 0) return record.speaking;
        --record.greeting;
        return true;
      },
      [] { ++record.stops; },
      [] { ++record.finishes; },
  };
  return &server;
}

class WithServers : public testing::StartedVoice {
 protected:
  // Starts no voice, so that a test can first set the record, such as a greeting or a failing
  // start, and then call startVoice itself.
  void SetUp() override { record = ServerRecord{}; }
  // The fakes must be registered before speech starts, since that is when the settings pick a
  // server.
  void modulesStarted() override {
    registerSpeechServer(ServerKind::PortugueseTts, fakeServer<ServerKind::PortugueseTts>());
    registerSpeechServer(ServerKind::Sapi4, fakeServer<ServerKind::Sapi4>());
    registerSpeechServer(ServerKind::Sapi51, fakeServer<ServerKind::Sapi51>());
    registerSpeechServer(ServerKind::Sapi54, fakeServer<ServerKind::Sapi54>());
  }
  // The voice is taken down first, while its server is still registered; then the fakes are
  // removed so that later tests do not find them.
  void TearDown() override {
    testing::StartedVoice::TearDown();
    for (auto kind : {ServerKind::PortugueseTts, ServerKind::Sapi4, ServerKind::Sapi51, ServerKind::Sapi54})
      registerSpeechServer(kind, nullptr);
  }
  // SAPI= comes before any section heading, so it belongs to the section that is open at the end
  // of the text it is appended to. The VELOCIDADE here is under [SERVFALA] and is the server's
  // rate, apart from the key of the same name that sets the built-in voice's speed.
  static std::string serverSettings(const char* sapi, const char* type, const char* rate) {
    return std::string("SAPI=") + sapi + "\r\n[SERVFALA]\r\nVOZ=2\r\nTOM=-3\r\nTIPOSAPI=" + type +
           "\r\nVELOCIDADE=" + rate + "\r\n";
  }
};

// TIPOSAPI 3, 4 and 54 pick a server of their own; 5, 51, 0 and the unknown 99 all give Sapi51. A
// rate beyond what the kind accepts becomes 0 instead of the nearest limit: 15 is kept for Sapi4
// but is 0 for Sapi51, as 11 is for PortugueseTts.
TEST_F(WithServers, SettingsChooseAndStartTheServer) {
  startVoice("", {"$A"});
  const struct {
    const char* sapi;
    const char* type;
    const char* rate;
    bool started;
    ServerKind kind;
    int expectedRate;
  } cases[] = {
      {"", "5", "3", false, {}, 0},
      {"N", "5", "3", false, {}, 0},
      {"nao", "5", "3", false, {}, 0},
      {"S", "5", "15", true, ServerKind::Sapi51, 0},
      {"1", "4", "15", true, ServerKind::Sapi4, 15},
      {"Sim", "54", "10", true, ServerKind::Sapi54, 10},
      {"x", "3", "11", true, ServerKind::PortugueseTts, 0},
      {"S", "0", "4", true, ServerKind::Sapi51, 4},
      {"S", "51", "4", true, ServerKind::Sapi51, 4},
      {"S", "99", "4", true, ServerKind::Sapi51, 4},
  };
  for (const auto& c : cases) {
    speechFinish();
    // Cleared after speechFinish, so that ending the previous case's server leaves no trace in the
    // counts of this one.
    record = ServerRecord{};
    voice.writeSettings(testing::VoiceFixture::voiceSettings() + serverSettings(c.sapi, c.type, c.rate));
    speechStart(0, "");
    EXPECT_EQ(record.starts, c.started ? 1 : 0) << "SAPI=" << c.sapi << " TIPOSAPI=" << c.type;
    if (!c.started) continue;
    EXPECT_EQ(record.kind, c.kind) << "TIPOSAPI=" << c.type;
    EXPECT_EQ(record.rate, c.expectedRate) << "TIPOSAPI=" << c.type << " VELOCIDADE=" << c.rate;
    EXPECT_EQ(record.voice, 2);
    EXPECT_EQ(record.pitch, -3);
  }
}

// The server gets the text in one piece, not cut into units, with the listed character already
// turned into a blank. The built-in voice must queue nothing meanwhile.
TEST_F(WithServers, ServerSpeaksWholeTextsAndIsFinished) {
  startVoice(serverSettings("S", "5", "0") + "[KORALI]\r\nCARACTERESNAOFALAR=*\r\n", {"$A"});
  speakText("a*a");
  EXPECT_EQ(record.spoken, Units{"a a"});
  EXPECT_EQ(heard(), Units{});
  stopVoice();
  EXPECT_EQ(record.finishes, 1);
}

// The first text goes to the screen and the second to the voice; here a blank takes the place of
// the question mark.
TEST_F(WithServers, ALineCanShowMarksThatAreNotSaid) {
  startVoice(serverSettings("S", "5", "0"), {});
  speakLine("Nome: ?", "Nome:  ");
  EXPECT_EQ(testing::screenRow(0), "Nome: ?");
  EXPECT_EQ(record.spoken, Units{"Nome:  "});
}

// The start keeps asking whether text is still being said, and each question uses up one count, so
// a greeting of 0 shows that it waited to the end.
TEST_F(WithServers, StartWaitsUntilTheServerHasSaidItsGreeting) {
  record.greeting = 3;
  startVoice(serverSettings("S", "5", "0"), {});
  EXPECT_EQ(record.starts, 1);
  EXPECT_EQ(record.greeting, 0);
}

// The check itself acts on the key: it stops the server and answers false, although the server
// still reports that it is speaking.
TEST_F(WithServers, PendingKeyStopsTheServerAndWithholdsText) {
  startVoice(serverSettings("S", "5", "0"), {});
  record.speaking = true;
  testing::pressKey('x');
  EXPECT_FALSE(isSpeaking());
  EXPECT_EQ(record.stops, 1);
  // With the server quiet, the key that is still unread is the one reason left for withholding the
  // text.
  record.speaking = false;
  speakText("a");
  EXPECT_EQ(record.spoken, Units{});
}

// After a failed start the texts go to the built-in voice. A server that never started must not be
// finished either, so the count stays at 0.
TEST_F(WithServers, ServerThatFailsLeavesTheBuiltinVoice) {
  record.startResult = false;
  startVoice(serverSettings("S", "5", "0"), {"$A"});
  speakText("a");
  EXPECT_EQ(heard(), Units{"$A"});
  EXPECT_EQ(record.spoken, Units{});
  stopVoice();
  EXPECT_EQ(record.finishes, 0);
}

}  // namespace
}  // namespace korali
