/*
 * Turns argv into options and operands, and writes the help, version and error texts.
 * parseCommandLine walks the arguments once and returns only for a well-formed line, because
 * --help, --version and every usage error exit the process inside it. The texts are put together
 * from the caller's ProgramHelp plus the parts common to all programs. Nothing is kept between
 * calls.
 */
#include "tools/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifndef KORALI_VERSION
// The value must be a string literal, since --version joins it to its neighbouring literals at
// compile time.
#define KORALI_VERSION "0"
#endif

namespace korali {
namespace {

constexpr std::string_view kStandardOptions =
    "  --help                 mostra esta ajuda e termina\n"
    "  --version              mostra a versão e termina\n";

// As GNU programs state theirs under --version.
constexpr std::string_view kLicenseNotice =
    "Copyright (C) 2026 os desenvolvedores do Korali Wi-Fi.\n"
    "Licença GPLv3+: GNU GPL versão 3 ou posterior <https://gnu.org/licenses/gpl.html>.\n"
    "Este é um software livre: você é livre para alterá-lo e redistribuí-lo.\n"
    "NÃO HÁ QUALQUER GARANTIA, na máxima extensão permitida em lei.\n";

void print(std::FILE* out, std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); }

// With the name "x", the synopsis "A\nB" gives "Uso: x A" and then "x B" indented by five blanks,
// the width of "Uso: ".
std::string synopsisLines(const ProgramHelp& help) {
  std::string lines;
  std::string_view rest = help.synopsis;
  std::string_view lead = "Uso: ";
  if (rest.empty()) return std::string(lead) + std::string(help.name) + "\n";
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    lines += std::string(lead) + std::string(help.name) + " " + std::string(rest.substr(0, end)) + "\n";
    lead = "     ";
    // The last line has no line end to skip; the limit keeps remove_prefix from going past the
    // end, which would be undefined.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return lines;
}

// The pointer leads into the caller's list and is good only while that list lives.
const KnownOption* findOption(std::initializer_list<KnownOption> options, std::string_view name) {
  for (const KnownOption& option : options)
    if (option.name == name) return &option;
  return nullptr;
}

// The program's codes with the two every program has, in the order of their numbers.
std::string exitCodeLines(std::string_view programCodes) {
  std::vector<std::string> lines = {"  0  sucesso", "  2  linha de comando inválida"};
  for (std::size_t end; !programCodes.empty(); programCodes.remove_prefix(std::min(end + 1, programCodes.size()))) {
    end = std::min(programCodes.find('\n'), programCodes.size());
    lines.emplace_back(programCodes.substr(0, end));
  }
  // atoi skips the leading blanks and stops after the number, so "  1  text" sorts as 1, between
  // the fixed 0 and 2. A line without a number counts as 0 and would move up below "sucesso", so
  // each code's text has to stay on one line.
  const auto code = [](const std::string& line) { return std::atoi(line.c_str()); };
  std::stable_sort(lines.begin(), lines.end(), [&](const auto& a, const auto& b) { return code(a) < code(b); });
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

std::string helpText(const ProgramHelp& help) {
  std::string text = synopsisLines(help) + "\n" + std::string(help.description) + "\n";
  text += "Opções:\n" + std::string(help.options) + std::string(kStandardOptions);
  if (!help.environment.empty()) {
    text += "\nAmbiente:\n";
    for (std::string_view block : help.environment) text += block;
  }
  text += "\nCódigos de saída:\n" + exitCodeLines(help.exitCodes);
  return text;
}

void usageError(const ProgramHelp& help, std::string_view problem) {
  const std::string name(help.name);
  const std::string text = name + ": " + std::string(problem) + "\nUse '" + name + " --help' para ver as opções.\n";
  print(stderr, text);
  std::exit(kExitUsage);
}

CommandLine parseCommandLine(int argc, char** argv, const ProgramHelp& help,
                             std::initializer_list<KnownOption> options) {
  CommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" and an empty argument are operands too. Anything else with a leading dash, a
    // negative number included, is taken as an option until "--" has been seen.
    if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
      line.operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help") {
      print(stdout, helpText(help));
      std::exit(kExitSuccess);
    } else if (arg == "--version") {
      print(stdout, std::string(help.name) + " (Korali Wi-Fi) " KORALI_VERSION "\n" + std::string(kLicenseNotice));
      std::exit(kExitSuccess);
    } else if (const KnownOption* known = findOption(options, arg)) {
      // argc - 1 - i arguments are left after this one: with argc 3 and the option at 1 there is
      // one, enough for --file but not for --add.
      if (argc - 1 - i < known->values) usageError(help, "falta o valor de " + std::string(arg));
      ParsedOption parsed{std::string(arg), {}};
      // Values are taken as they stand, even "--help" or "--"; moving i here keeps the outer loop
      // from reading them again.
      for (int v = 0; v < known->values; ++v) parsed.values.emplace_back(argv[++i]);
      line.options.push_back(std::move(parsed));
    } else {
      usageError(help, "opção desconhecida: " + std::string(arg));
    }
  }
  return line;
}

}  // namespace korali
