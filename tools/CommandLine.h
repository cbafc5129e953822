// The command line of every program: --help (usage in Portuguese on standard output, exit 0),
// --version (exit 0), the program's own options, and the exit codes they all share. An
// unknown option or a missing or bad option value ends the program with kExitUsage.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/EnvironmentHelp.h"
#include "tools/ExitCodes.h"

namespace korali {

// Help texts (UTF-8): what --help prints, in this order.
struct ProgramHelp {
  std::string_view name;         // korali-say
  std::string_view synopsis;     // one usage line per form, without the name
  std::string_view description;
  std::string_view options;      // the program's own options; --help and --version are added
  std::vector<std::string_view> environment;  // the variables the program reads (blocks below)
  std::string_view exitCodes;    // beyond 0 and 2, which every program has
};

// Environment blocks shared by the programs' help texts: each system's own variables.
inline constexpr std::string_view kSettingsEnvironment = platform::kSettingsEnvironmentHelp;
inline constexpr std::string_view kConsoleEnvironment = platform::kConsoleEnvironmentHelp;
inline constexpr std::string_view kWlanEnvironment = platform::kWlanEnvironmentHelp;

struct KnownOption {
  std::string_view name;  // --factors
  int values = 0;         // how many arguments follow it
};

struct ParsedOption {
  std::string name;
  std::vector<std::string> values;
};

struct CommandLine {
  std::vector<ParsedOption> options;  // in command-line order
  std::vector<std::string> operands;  // everything else; "--" ends the options
};

std::string helpText(const ProgramHelp& help);

// The command line, or the program ends: --help and --version exit 0; an option not in
// options, or one without its values, is a usage error.
CommandLine parseCommandLine(int argc, char** argv, const ProgramHelp& help,
                             std::initializer_list<KnownOption> options = {});

// Says what is wrong and how to get help on standard error; exits with kExitUsage.
[[noreturn]] void usageError(const ProgramHelp& help, std::string_view problem);

}  // namespace korali
