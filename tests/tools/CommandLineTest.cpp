// Option parsing that does not end the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/CommandLine.h"

namespace korali {
namespace {

// Exit code 3 is listed before 1 on purpose for the help test, which expects the codes in
// ascending order.
const ProgramHelp kHelp{"prog", "[--port N] [TEXTO...]", "Faz algo.\n", "  --port N  a porta\n", {},
                        "  3  sem rede\n  1  sem voz\n"};

// The pointers in argv point into args, so args must be complete before they are taken and must
// outlive the call. The closing null is not counted in argc, as for main.
CommandLine parse(std::vector<std::string> args) {
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(args.size()), argv.data(), kHelp, {{"--port", 1}, {"--loud", 0}});
}

TEST(CommandLine, OptionsTakeTheirValuesAndTheRestAreOperands) {
  // "--port" swallows the first "--loud" as its value, so only the second is an option. A lone "-"
  // is an operand, and after "--" even "--port" and "-5" are.
  const CommandLine line = parse({"um", "--port", "--loud", "--loud", "-", "--", "--port", "-5"});
  ASSERT_EQ(line.options.size(), 2u);
  EXPECT_EQ(line.options[0].name, "--port");
  EXPECT_EQ(line.options[0].values, std::vector<std::string>{"--loud"});  // a value may look like an option
  EXPECT_EQ(line.options[1].name, "--loud");
  EXPECT_TRUE(line.options[1].values.empty());
  EXPECT_EQ(line.operands, (std::vector<std::string>{"um", "-", "--port", "-5"}));
}

TEST(CommandLine, HelpHasEverySectionAManPageNeeds) {
  const std::string text = helpText(kHelp);
  EXPECT_EQ(text.rfind("Uso: prog [--port N] [TEXTO...]\n", 0), 0u) << text;
  for (const char* part : {"Faz algo.", "--port N  a porta", "--help", "--version"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  // Codes 0 and 2 are not in kHelp; helpText has to supply them and merge them with the program's
  // own in order.
  EXPECT_NE(text.find("Códigos de saída:\n  0  sucesso\n  1  sem voz\n  2  linha de comando inválida\n  3  sem rede\n"),
            std::string::npos)
      << text;
}

TEST(CommandLineDeathTest, BadCommandLinesEndWithTheUsageCode) {
  // Each statement runs in a child process, since a bad command line ends it; the last argument is
  // matched against its error output.
  EXPECT_EXIT(parse({"--bogus"}), ::testing::ExitedWithCode(kExitUsage), "opção desconhecida: --bogus");
  EXPECT_EXIT(parse({"--port"}), ::testing::ExitedWithCode(kExitUsage), "falta o valor de --port");
  // A "--help" after a bad option does not rescue the command line; the error only points to it.
  EXPECT_EXIT(parse({"-x", "--help"}), ::testing::ExitedWithCode(kExitUsage), "prog --help");
}

}  // namespace
}  // namespace korali
