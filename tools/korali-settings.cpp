// korali-settings: adds settings that are missing (or empty) to a Korali.ini, leaving every
// other key, section, comment and byte of the file as it was. The set-up uses it, so that a
// deleted or partial settings file is mended instead of being a trap.
#include <cstdio>
#include <string>

#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/system/Text.h"
#include "settings/ProfileFile.h"
#include "tools/CommandLine.h"

namespace {

const korali::ProgramHelp kHelp{
    "korali-settings",
    "[--file ARQUIVO] --add SEÇÃO CHAVE VALOR [--add SEÇÃO CHAVE VALOR...]",
    "Acrescenta ao Korali.ini cada chave que falta ou está vazia, com o valor dado; as\n"
    "chaves que já têm valor e todo o resto do arquivo ficam como estão. Cria o arquivo\n"
    "quando ele não existe; a pasta do Korali.ini do usuário é criada quando falta, a de\n"
    "outro arquivo tem de existir.\n",
    "  --file ARQUIVO         o arquivo (padrão: o Korali.ini do usuário)\n"
    "  --add SEÇÃO CHAVE VALOR  a chave a acrescentar quando falta\n",
    {korali::kSettingsEnvironment},
    "  1  o arquivo não pôde ser escrito\n"};

constexpr std::size_t kValueBuffer = 50000;

std::string userSettingsFolder() { return korali::platform::appDataFolder() + "\\Korali"; }

}  // namespace

int main(int argc, char** argv) {
  const korali::CommandLine line = korali::parseCommandLine(argc, argv, kHelp, {{"--file", 1}, {"--add", 3}});
  if (!line.operands.empty()) korali::usageError(kHelp, "argumento inesperado: " + line.operands.front());
  std::string file = userSettingsFolder() + "\\Korali.ini";
  bool ownFile = true;
  for (const korali::ParsedOption& option : line.options) {
    if (option.name != "--file") continue;
    file = korali::platform::utf8ToCp1252(option.values[0]);
    ownFile = false;
  }
  // A user who never ran the programs has no settings folder yet (on Windows nothing else makes it).
  if (ownFile && !korali::platform::appDataFolder().empty()) korali::platform::makeFolders(userSettingsFolder());
  int status = korali::kExitSuccess;
  for (const korali::ParsedOption& option : line.options) {
    if (option.name != "--add") continue;
    const std::string section = korali::platform::utf8ToCp1252(option.values[0]);
    const std::string key = korali::platform::utf8ToCp1252(option.values[1]);
    std::string value;
    if (korali::getPrivateProfileString(section, key, "", value, kValueBuffer, file) > 0) continue;
    if (!korali::writePrivateProfileString(section, key, korali::platform::utf8ToCp1252(option.values[2]), file)) {
      std::fprintf(stderr, "korali-settings: não foi possível escrever %s/%s em %s\n", option.values[0].c_str(),
                   option.values[1].c_str(), korali::platform::cp1252ToUtf8(file).c_str());
      status = korali::kExitFailure;
    }
  }
  return status;
}
