// Every program as a user calls it with --help, --version, a wrong option or a wrong argument.
// The environment makes an accidental run harmless and visible: headless console, no Wi-Fi,
// sound captured into a file that must then not exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"

namespace korali {
namespace {

using testing::ProgramRun;

// Googletest builds a new fixture for each test, so the programs run within one test share a
// folder and a capture file, while separate tests start with their own.
class Programs : public ::testing::Test {
 protected:
  // Runs one built program to its end with the given arguments. Settings and captured sound both
  // go to paths under the fixture's folder, so a program that ignores its options and really
  // starts leaves its traces there and not in the user's settings.
  ProgramRun run(const std::string& program, const std::vector<std::string>& arguments) {
    return testing::runProgram(testing::buildProgram(program), arguments, "",
                               {"KORALI_CONSOLE=headless", "KORALI_WLAN=none", "KORALI_AUDIO=wav:" + capture(),
                                std::string(testing::kConfigHome) + "=" + folder.file("config")});
  }
  std::string capture() const { return folder.file("heard.wav"); }
  testing::TempFolder folder{"options"};
};

// The voice builder runs on Linux only, where the voices are built.
const char* const kPrograms[] = {"korali-wifi", "korali-echo", "korali-say", "korali-phonemes", "korali-pho", "tactimo",
#ifndef _WIN32
                                 "korali-voice-builder",
#endif
                                 "korali-settings", "korali-tts"};

TEST_F(Programs, HelpAndVersionAnswerAndDoNothingElse) {
  // The copy into a std::string is needed: "Uso: " + program would not compile with two plain
  // character pointers.
  for (const std::string program : kPrograms) {
    const ProgramRun help = run(program, {"--help"});
    EXPECT_EQ(help.exitCode, 0) << program;
    // rfind with position 0 can match only at the very start, so this is a prefix test: 0 when the
    // output begins with the text, npos when it appears later or not at all.
    EXPECT_EQ(help.output.rfind("Uso: " + program, 0), 0u) << program << ": " << help.output;
    for (const char* part : {"Opções:", "--version", "Códigos de saída:"})
      EXPECT_NE(help.output.find(part), std::string::npos) << program << " lacks " << part;
    EXPECT_EQ(help.errors, "") << program;
    const ProgramRun version = run(program, {"--version"});
    EXPECT_EQ(version.exitCode, 0) << program;
    EXPECT_EQ(version.output.rfind(program + " (Korali Wi-Fi) ", 0), 0u) << program << ": " << version.output;
    // The leading line break makes the licence start a line of its own, after the version line.
    EXPECT_NE(version.output.find("\nLicença GPLv3+: GNU GPL versão 3 ou posterior"), std::string::npos)
        << program << ": " << version.output;
    // Checked after both runs, so it covers --help and --version. Nothing here deletes the file
    // between programs, so once one has played, those after it fail too; the first one named is
    // the culprit.
    EXPECT_FALSE(std::filesystem::exists(capture())) << program << " played sound";
  }
}

TEST_F(Programs, AnUnknownOptionIsAUsageError) {
  for (const std::string program : kPrograms) {
    const ProgramRun bogus = run(program, {"--bogus"});
    EXPECT_EQ(bogus.exitCode, 2) << program;
    EXPECT_EQ(bogus.output, "") << program;
    EXPECT_NE(bogus.errors.find("opção desconhecida: --bogus"), std::string::npos) << program << ": " << bogus.errors;
  }
  // One check is enough for the whole list, since every run was given the same capture path.
  EXPECT_FALSE(std::filesystem::exists(capture()));
}

// What each program did with arguments it has no use for, before they were errors.
TEST_F(Programs, ArgumentsAProgramCannotUseAreUsageErrors) {
  // Each row needs at least one argument, because the failure texts below call arguments.front().
  // The message is searched for as a fragment, so "número inválido: --rate" also matches a line
  // that goes on with the value.
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {"korali-wifi", {"wlan0"}, "argumento inesperado: wlan0"},
      {"korali-phonemes", {"casa"}, "argumento inesperado: casa"},
      {"korali-pho", {"uma frase"}, "não é uma pasta: uma frase"},
      {"korali-pho", {"/tmp", "/tmp"}, "argumento inesperado: /tmp"},
      {"korali-pho", {"--factors", "0", "1"}, "fatores inválidos"},
      {"korali-tts", {"--rate", "rápido"}, "número inválido: --rate"},
      {"korali-tts", {"--pho", "casa"}, "--pho lê a entrada padrão"},
      {"tactimo", {"--port", "0"}, "porta inválida: 0"},
      {"tactimo", {"--port"}, "falta o valor de --port"},
#ifndef _WIN32
      {"korali-voice-builder", {"a", "b"}, "são precisos 5 argumentos"},
#endif
      {"korali-tts", {"--rate", "rápido"}, "número inválido: --rate rápido"},
  };
  for (const auto& c : cases) {
    const ProgramRun result = run(c.program, c.arguments);
    EXPECT_EQ(result.exitCode, 2) << c.program << " " << c.arguments.front();
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.program << " " << c.arguments.front() << ": " << result.errors;
  }
}

}  // namespace
}  // namespace korali
