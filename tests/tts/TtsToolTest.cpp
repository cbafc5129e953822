// korali-tts as a user runs it, on the stand-in synthesizer: text from its arguments or its
// input, pho lines with --pho, the sound in a WAV file, the library found beside the program,
// and the messages when there is no sound or the TTS cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/system/Text.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Libraries.h"
#include "tests/tts/SoundTesting.h"
#include "tts/TtsEngine.h"

namespace korali::tts {
namespace {

using namespace testing;  // NOLINT: the fixture helpers
namespace fs = std::filesystem;

// Everything one finished child process leaves behind. `exitCode` starts at -1 so that an unset
// run cannot pass for the 0 or 1 the tests expect.
struct ToolRun {
  int exitCode = -1;
  std::string errors;
  std::string wav;
  std::string output;
};

// The tool runs as a child process, while the expected sample counts come from the engine linked
// into the test itself. The two share no memory, only the files under `drive_`.
class TtsTool : public FakeSynthesizerTest {
 protected:
  // The base goes first because `copy_file` creates no folders: `lumira/sabiatts` has to exist by
  // then, and must not yet hold any `portug` file, since `copy_file` refuses an existing target.
  void SetUp() override {
    FakeSynthesizerTest::SetUp();
    for (const char* ext : {".nrl", ".exc", ".abr", ".pro", ".dfn"}) {
      std::filesystem::copy_file(installedDataFolder() + "/portug" + ext,
                                 drive_.path() / "lumira" / "sabiatts" / (std::string("portug") + ext));
    }
  }
  // The arguments are split at blanks, so the drive's path must hold none. `--wav` and its file
  // come before `arguments`, which may be plain text to speak.
  ToolRun run(const std::string& arguments, const std::string& input) const {
    return runWith("KORALI_AUDIO=null", "--wav " + drive_.file("out.wav") + " " + arguments, input);
  }
  // `sound`: the blank-separated variables that choose the sound device.
  ToolRun runWith(const std::string& sound, const std::string& arguments, const std::string& input,
                  const std::string& program = korali::testing::buildProgram("korali-tts")) const {
    korali::testing::EnvironmentChanges environment = korali::testing::words(sound);
    environment.push_back("KORALI_CONSOLE=headless");
    const korali::testing::ProgramRun run = korali::testing::runProgram(program, korali::testing::words(arguments), input, environment);
    return {run.exitCode, run.errors, drive_.read("out.wav"), run.output};
  }
  // The pho lines of the texts as a fresh engine at rate 0 and pitch 0 gives them.
  static std::size_t samplesOfTexts(const std::vector<std::string>& texts) {
    // The factors are set without any handle, so they belong to this process and do not reach the
    // tool. The texts then pass through the engine in the order the tool gets them.
    ttsSetFactors(0.8, 1.0);
    ttsPhoLines("");
    std::size_t count = 0;
    for (const auto& text : texts) count += expectedSamples(ttsPhoLines(platform::cp1252(text)));
    return count;
  }
};

TEST_F(TtsTool, WritesTheSoundOfItsArgumentsItsInputOrItsPhoLines) {
  // The table below already calls the engine in this process to compute its counts, so the engine
  // has to be started before it.
  ASSERT_TRUE(init());
  const struct {
    const char* arguments;
    const char* input;
    // The pho case is counted by hand: its durations 100 and 50 make 150 ms, at 16 samples each
    // 2400 samples. The comment and the empty line add nothing.
    std::size_t samples;
  } cases[] = {
      {"Rede segura", "", samplesOfTexts({"Rede segura"})},
      {"", "Rede segura\r\nSinal forte\n", samplesOfTexts({"Rede segura", "Sinal forte"})},
      {"--pho", "; a comment\na 100 50 120\n\n_ 50\n", 16 * 150},
  };
  for (const auto& c : cases) {
    const ToolRun tool = run(c.arguments, c.input);
    EXPECT_EQ(tool.exitCode, 0) << c.arguments << tool.errors;
    // This is an assertion because the lines below subtract 44 from the size and cut the string
    // there; a shorter file would wrap the one and throw in the other.
    ASSERT_GE(tool.wav.size(), 44u) << c.arguments;
    EXPECT_EQ(le32(tool.wav, 40), tool.wav.size() - 44) << c.arguments;
    EXPECT_EQ(samplesOf(tool.wav.substr(44)), countUpTo(c.samples)) << c.arguments;
    const auto log = calls();
    // Only an entry equal to "write " with nothing after it counts, which is a line sent empty.
    // The log is not cleared between the cases, which does no harm while the expected count is 0.
    EXPECT_EQ(std::count(log.begin(), log.end(), "write "), 0) << "an empty line inside is not sent";
  }
}

// The TTS folder is the program's own when the library is there, else its "sabiatts"
// subfolder, and only then \lumira\sabiatts.
TEST_F(TtsTool, TakesTheLibraryBesideTheProgramOrInItsSabiattsFolder) {
  const fs::path built = korali::testing::buildProgram(korali::testing::programFileName("korali-tts"));
  const fs::path programFolder = drive_.path() / "programa";
  const fs::path program = programFolder / built.filename();
  fs::create_directories(programFolder);
  std::error_code notLinked;
  // The program has to lie in the new folder itself, since its own place decides where it looks. A
  // hard link fails across file systems, hence the error code and the copy instead of an
  // exception.
  fs::create_hard_link(built, program, notLinked);
  if (notLinked) fs::copy_file(built, program);
  // Every file the TTS needs moves, so a wrong fallback to `\lumira\sabiatts` finds nothing there
  // and cannot hide a failed search.
  const std::string moved[] = {korali::testing::synthesizerFileName(), "br4", "portug.nrl", "portug.exc", "portug.abr", "portug.pro", "portug.dfn"};
  for (const fs::path& tts : {programFolder, programFolder / "sabiatts"}) {
    fs::create_directories(tts);
    for (const std::string& name : moved) fs::rename(sabiatts() / name, tts / name);
    clearCalls();
    const ToolRun tool = runWith("KORALI_AUDIO=null", "--wav " + drive_.file("out.wav") + " Rede", "", program.string());
    EXPECT_EQ(tool.exitCode, 0) << tts << tool.errors;
    const auto log = calls();
    // The logged voice path tells which folder was used; the exit code alone would not.
    EXPECT_NE(std::find(log.begin(), log.end(), "init " + (tts / "br4").string()), log.end()) << tts;
    EXPECT_GT(tool.wav.size(), 44u) << tts;
    // Moved back so that the second round finds the program's own folder without the library;
    // otherwise that folder would win again over `sabiatts`.
    for (const std::string& name : moved) fs::rename(tts / name, sabiatts() / name);
  }
}

TEST_F(TtsTool, WithoutSoundSaysSoOnceOnStandardError) {
  ASSERT_TRUE(init());
  // No `--wav` here: the sound has to go to a device, and the named one does not exist, so opening
  // it fails.
  const ToolRun tool = runWith("KORALI_AUDIO=sdl SDL_AUDIODRIVER=alsa AUDIODEV=korali-no-such-device", "Rede", "");
  EXPECT_EQ(tool.exitCode, 0) << tool.errors;
  EXPECT_EQ(tool.output, "");
  // Comparing the whole text, not searching in it, is what proves that the message comes only
  // once.
  EXPECT_EQ(tool.errors, "korali: Som desligado: nenhum dispositivo de som abriu\n");
}

TEST_F(TtsTool, SaysWhenTheTtsCannotStart) {
  std::filesystem::remove(sabiatts() / korali::testing::synthesizerFileName());
  const ToolRun tool = run("Rede", "");
  EXPECT_EQ(tool.exitCode, 1);
  EXPECT_NE(tool.errors.find("korali-tts: o TTS não pôde começar"), std::string::npos) << tool.errors;
}

// The same on the real synthesizer and voice.
class TtsToolOnTheSynthesizer : public TtsTool {
 protected:
  void SetUp() override {
    TtsTool::SetUp();
    for (const std::string& name : {korali::testing::synthesizerFileName(), std::string("br4")}) {
      const fs::path to = sabiatts() / name;
      // `copy_file` throws when the target exists, so what the base fixture put there goes first.
      fs::remove(to);
      fs::copy_file(fs::path(std::getenv("KORALI_DATA_ROOT")) / "lumira" / "sabiatts" / name, to);
    }
  }
};

TEST_F(TtsToolOnTheSynthesizer, ABrokenSynthesizerOrVoiceSaysWhichFileAndWhy) {
  const std::string synthesizer = korali::testing::synthesizerFileName();
  const std::string library = (sabiatts() / synthesizer).string(), voice = (sabiatts() / "br4").string();
  const std::string br4 = drive_.read("lumira/sabiatts/br4");
  const auto at32 = [&](std::size_t at) { return le32(br4, at); };
  // A diphone's start field, past the header, the info and the phonemes of 9 bytes.
  const std::size_t firstStart = 40 + at32(36) + 9 * at32(20) + 12;
  std::string unordered = br4;
  // The length 4 is given because the last byte is zero and would otherwise end the string. Read
  // as little-endian, the start becomes 16777215, past the diphone's other cut points.
  unordered.replace(firstStart, 4, std::string("\xff\xff\xff\0", 4));
  // The first four bytes of the diphone's record hold two 16-bit phoneme numbers, the low half
  // first: 0x00030001 gives "1-3".
  const std::string firstDiphone = std::to_string(at32(firstStart - 12) & 0xFFFF) + "-" +
                                   std::to_string(at32(firstStart - 12) >> 16);
  struct Case {
    std::string file;  // below lumira/sabiatts
    std::optional<std::string> bytes;  // nothing: removed
    std::string reason;
  };
  // Each case breaks one thing. The halved voice keeps its header, so the stated size no longer
  // fits, while "RIFF" replaces four bytes by four and leaves the size right. The library is read
  // here, before the loop touches it.
  const Case cases[] = {
      {synthesizer, std::nullopt, "o sintetizador " + library + " não existe"},
      {synthesizer, korali::testing::readFileAt(library).substr(0, 4096),
       "o sintetizador " + library + " não pôde ser carregado: está danificado ou não é uma biblioteca deste sistema"},
      {"br4", std::nullopt, "a voz " + voice + ": o arquivo não existe ou não pôde ser aberto"},
      {"br4", br4.substr(0, br4.size() / 2),
       "a voz " + voice + ": o arquivo tem " + std::to_string(br4.size() / 2) + " bytes e o cabeçalho diz " +
           std::to_string(br4.size()) + " (arquivo cortado ou emendado)"},
      {"br4", "RIFF" + br4.substr(4), "a voz " + voice + ": não é uma voz (não começa por KORDIPH1)"},
      {"br4", unordered, "a voz " + voice + ": o difone " + firstDiphone + " tem os pontos de corte fora de ordem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const fs::path file = sabiatts() / c.file;
    // The good bytes are kept before the file goes and written back at the end of the round, so
    // that the next case meets only its own damage.
    const std::string good = drive_.read(fs::relative(file, drive_.path()).string());
    fs::remove(file);
    if (c.bytes) drive_.write(fs::relative(file, drive_.path()).string(), *c.bytes);
    const ToolRun tool = run("Rede", "");
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_EQ(tool.errors, "korali-tts: o TTS não pôde começar: " + c.reason + "\n");
    // In the cases that leave the file removed this finds nothing, which `fs::remove` does not
    // treat as an error.
    fs::remove(file);
    drive_.write(fs::relative(file, drive_.path()).string(), good);
  }
}

TEST_F(TtsToolOnTheSynthesizer, LongInputIsSpokenAndABadPhoLineSaysItsNumberAndWhy) {
  std::string word;
  for (int i = 0; i < 1100; ++i) word += "casa";
  std::string full = "a 100 50 120";
  // Padded with blanks to exactly 4096 bytes, the line end not counted; the phoneme and its values
  // stay at the front.
  full.resize(4096, ' ');
  const struct {
    const char* what;
    std::string arguments, input, errors;
  } cases[] = {
      {"a word of 4400 letters", word, "", ""},
      {"a pho line of 4096 bytes", "--pho", full + "\r\n_ 50\n", ""},
      {"an unknown phoneme after an empty line", "--pho", "a 100\n\n; c\nxx 20\n_ 50\n",
       "korali-tts: o sintetizador acusou um erro na linha 4: a voz não tem o fonema \"xx\"\n"},
      {"a duration that is no number", "--pho", "a dez\n_ 50\n",
       "korali-tts: o sintetizador acusou um erro na linha 1: a duração não é um número\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun tool = run(c.arguments, c.input);
    // A bad line makes the exit code 1 even though the sound of the other lines is still written.
    EXPECT_EQ(tool.exitCode, c.errors.empty() ? 0 : 1);
    EXPECT_EQ(tool.errors, c.errors);
    ASSERT_GE(tool.wav.size(), 44u);
    EXPECT_GT(tool.wav.size(), 44u) << "the lines around a bad one are spoken";
  }
}

}  // namespace
}  // namespace korali::tts
