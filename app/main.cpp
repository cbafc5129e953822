// korali-wifi: the talking Wi-Fi network detector.
#include "app/ScanReport.h"
#include "speech/Modules.h"
#include "tools/CommandLine.h"

namespace {

// Passed to both the argument parser and usageError. The key list repeats what waitAfterNetwork
// handles and the 10 points repeat the threshold in SignalFollower::reading, so a change there
// needs a change here too.
const korali::ProgramHelp kHelp{
    "korali-wifi",
    "",
    "Detector de redes Wi-Fi falado: lista cada interface sem fio, a rede a que está\n"
    "conectada e cada rede que o sistema vê. Cada linha é falada, mostrada no console\n"
    "em letras grandes e enviada ao display braille; tecle Enter depois de cada rede.\n"
    "\n"
    "Teclas depois de cada rede:\n"
    "  Enter     a próxima rede\n"
    "  C         conecta à rede (pede a senha quando ela não está salva; cada tecla da\n"
    "            senha aparece como * e soa como um clique; Ctrl+V cola a senha copiada,\n"
    "            Backspace apaga, Esc cancela e Enter envia)\n"
    "  D         desconecta a interface da rede atual\n"
    "  E         esquece a rede (apaga os perfis salvos dela), depois de confirmar com S\n"
    "  S         segue o sinal da rede: um bipe mais agudo e mais frequente quanto mais\n"
    "            forte o sinal, a porcentagem falada a cada 10 pontos de mudança; Espaço\n"
    "            repete a porcentagem, Esc termina e diz o melhor sinal\n"
    "  H ou F1   diz estas teclas\n",
    "",
    {korali::kConsoleEnvironment, korali::kWlanEnvironment, korali::kSettingsEnvironment},
    "  1  a voz embutida não pôde começar\n"
    "  3  o serviço de Wi-Fi não está disponível ou não listou as interfaces\n"};

}  // namespace

// Takes no operands: the first one found is named in the usage error. Arguments are handled before
// startModules, and scanReport runs between startModules and stopModules.
int main(int argc, char** argv) {
  const korali::CommandLine line = korali::parseCommandLine(argc, argv, kHelp);
  if (!line.operands.empty()) korali::usageError(kHelp, "argumento inesperado: " + line.operands.front());
  korali::startModules();
  // The result is kept so that the modules are stopped before it becomes the exit code. An empty
  // interface list still ends with kExitSuccess.
  const bool listed = korali::scanReport();
  korali::stopModules();
  return listed ? korali::kExitSuccess : korali::kExitNoWifiService;
}
