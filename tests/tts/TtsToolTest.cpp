// korali-tts as a user runs it, on the stand-in synthesizer: text from its arguments or its
// input, pho lines with --pho, the sound in a WAV file, the library found beside the program,
// and the messages when there is no sound or the TTS cannot start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/system/Text.h"
#include "tests/tts/SoundTesting.h"
#include "tts/TtsEngine.h"

namespace korali::tts {
namespace {

using namespace testing;  // NOLINT: the fixture helpers

struct ToolRun {
  int exitCode = -1;
  std::string errors;
  std::string wav;
  std::string output;
};

class TtsTool : public FakeSynthesizerTest {
 protected:
  void SetUp() override {
    FakeSynthesizerTest::SetUp();
    for (const char* ext : {".nrl", ".exc", ".abr", ".pro", ".dfn"}) {
      std::filesystem::copy_file(installedDataFolder() + "/portug" + ext,
                                 drive_.path() / "lumira" / "sabiatts" / (std::string("portug") + ext));
    }
  }
  ToolRun run(const std::string& arguments, const std::string& input) const {
    return runWith("KORALI_AUDIO=null", "--wav " + drive_.file("out.wav") + " " + arguments, input);
  }
  ToolRun runWith(const std::string& sound, const std::string& arguments, const std::string& input,
                  const std::string& program = std::string(std::getenv("KORALI_BIN_DIR")) + "/korali-tts") const {
    drive_.write("input.txt", input);
    const std::string command = "KORALI_CONSOLE=headless " + sound + " " + program + " " + arguments + " <" +
                                drive_.file("input.txt") + " >" +
                                drive_.file("output.txt") + " 2>" + drive_.file("errors.txt");
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, drive_.read("errors.txt"), drive_.read("out.wav"),
            drive_.read("output.txt")};
  }
  // The pho lines of the texts as a fresh engine at rate 0 and pitch 0 gives them.
  static std::size_t samplesOfTexts(const std::vector<std::string>& texts) {
    ttsSetFactors(0.8, 1.0);
    ttsPhoLines("");
    std::size_t count = 0;
    for (const auto& text : texts) count += expectedSamples(ttsPhoLines(platform::cp1252(text)));
    return count;
  }
};

TEST_F(TtsTool, WritesTheSoundOfItsArgumentsItsInputOrItsPhoLines) {
  ASSERT_TRUE(init());
  const struct {
    const char* arguments;
    const char* input;
    std::size_t samples;
  } cases[] = {
      {"Rede segura", "", samplesOfTexts({"Rede segura"})},
      {"", "Rede segura\r\nSinal forte\n", samplesOfTexts({"Rede segura", "Sinal forte"})},
      {"--pho", "; a comment\na 100 50 120\n\n_ 50\n", 16 * 150},
  };
  for (const auto& c : cases) {
    const ToolRun tool = run(c.arguments, c.input);
    EXPECT_EQ(tool.exitCode, 0) << c.arguments << tool.errors;
    ASSERT_GE(tool.wav.size(), 44u) << c.arguments;
    EXPECT_EQ(le32(tool.wav, 40), tool.wav.size() - 44) << c.arguments;
    EXPECT_EQ(samplesOf(tool.wav.substr(44)), countUpTo(c.samples)) << c.arguments;
    const auto log = calls();
    EXPECT_EQ(std::count(log.begin(), log.end(), "write "), 0) << "an empty line inside is not sent";
  }
}

// The TTS folder is the program's own when the library is there, else its "sabiatts"
// subfolder, and only then \lumira\sabiatts.
TEST_F(TtsTool, TakesTheLibraryBesideTheProgramOrInItsSabiattsFolder) {
  const std::filesystem::path program = drive_.path() / "programa" / "korali-tts";
  std::filesystem::create_directories(program.parent_path());
  const std::string built = std::string(std::getenv("KORALI_BIN_DIR")) + "/korali-tts";
  std::error_code notLinked;
  std::filesystem::create_hard_link(built, program, notLinked);
  if (notLinked) std::filesystem::copy_file(built, program);
  const std::filesystem::path lumira = drive_.path() / "lumira" / "sabiatts";
  const char* const moved[] = {"libmbrola.so", "br4", "portug.nrl", "portug.exc", "portug.abr", "portug.pro", "portug.dfn"};
  for (const char* folder : {"programa", "programa/sabiatts"}) {
    const std::filesystem::path tts = drive_.path() / folder;
    std::filesystem::create_directories(tts);
    for (const char* name : moved) std::filesystem::rename(lumira / name, tts / name);
    clearCalls();
    const ToolRun tool = runWith("KORALI_AUDIO=null", "--wav " + drive_.file("out.wav") + " Rede", "", program.string());
    EXPECT_EQ(tool.exitCode, 0) << folder << tool.errors;
    const auto log = calls();
    EXPECT_NE(std::find(log.begin(), log.end(), "init " + (tts / "br4").string()), log.end()) << folder;
    EXPECT_GT(tool.wav.size(), 44u) << folder;
    for (const char* name : moved) std::filesystem::rename(tts / name, lumira / name);
  }
}

TEST_F(TtsTool, WithoutSoundSaysSoOnceOnStandardError) {
  ASSERT_TRUE(init());
  const ToolRun tool = runWith("KORALI_AUDIO=sdl SDL_AUDIODRIVER=alsa AUDIODEV=korali-no-such-device", "Rede", "");
  EXPECT_EQ(tool.exitCode, 0) << tool.errors;
  EXPECT_EQ(tool.output, "");
  EXPECT_EQ(tool.errors, "korali: Som desligado: nenhum dispositivo de som abriu\n");
}

TEST_F(TtsTool, SaysWhenTheTtsCannotStart) {
  std::filesystem::remove(drive_.path() / "lumira" / "sabiatts" / "libmbrola.so");
  const ToolRun tool = run("Rede", "");
  EXPECT_EQ(tool.exitCode, 1);
  EXPECT_NE(tool.errors.find("korali-tts: o TTS não pôde começar"), std::string::npos) << tool.errors;
}

}  // namespace
}  // namespace korali::tts
