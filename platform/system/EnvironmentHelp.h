// The environment variables each system's build reads, as the programs' --help texts tell
// them (UTF-8): the two builds read different ones for the same things.
#pragma once

#include <string_view>

namespace korali::platform {

#ifdef _WIN32
// Both branches define the same three names, so a program can print them without an #ifdef of its
// own. Adjacent literals join into one text, so each line carries its own newline, and a doubled
// backslash prints as one. The percent signs rule out using the text as a printf format.
inline constexpr std::string_view kSettingsEnvironmentHelp =
    "  KORALI_APPDATA         a pasta de dados de aplicativos; a configuração fica em\n"
    "                         %KORALI_APPDATA%\\Korali\\Korali.ini (padrão: a pasta AppData do\n"
    "                         usuário, como o registro a dá)\n"
    "  KORALI_DATA_ROOT       a raiz dos dados, que faz as vezes do drive C: (padrão:\n"
    "                         <pasta do programa>\\..\\share\\korali)\n"
    "  KORALI_DRIVE_X         a pasta que faz as vezes do drive X: (X é a letra do drive)\n"
    "  KORALI_WINDOWS_DIR     a pasta com a cópia antiga do Korali.ini (padrão: a pasta do\n"
    "                         Windows)\n";
// In every text here names start in column 3 and descriptions in column 26, so they line up when
// printed one after another.
inline constexpr std::string_view kConsoleEnvironmentHelp =
    "  KORALI_CONSOLE         gdi ou headless (padrão: a janela, ou headless quando ela não abre)\n"
    "  KORALI_AUDIO           waveout, null ou wav:ARQUIVO (grava num arquivo WAV o que se\n"
    "                         ouviria, pausas incluídas; padrão: waveout, ou null sem placa de\n"
    "                         som)\n";
// The timeout's range and default stand in the other branch's text too; a change to them belongs
// in both.
inline constexpr std::string_view kWlanEnvironmentHelp =
    "  KORALI_WLAN            wlanapi (o serviço de Wi-Fi do Windows), file:ARQUIVO (redes\n"
    "                         descritas num arquivo, para testes e demonstrações) ou none\n"
    "                         (padrão: wlanapi)\n"
    "  KORALI_WLAN_TIMEOUT    segundos de espera por uma conexão (de 1 a 600; padrão: 45)\n";
#else
// The safety copy is the journal Files.cpp writes before rewriting a file where it is, which it
// does when the file's folder refuses new entries; replacing by rename needs none. With no path
// for the journal, the rewrite is refused.
inline constexpr std::string_view kSettingsEnvironmentHelp =
    "  XDG_CONFIG_HOME, HOME  a configuração fica em $XDG_CONFIG_HOME/Korali/Korali.ini\n"
    "                         (sem XDG_CONFIG_HOME, em $HOME/.config/Korali/Korali.ini)\n"
    "  XDG_STATE_HOME         a cópia de segurança de uma configuração regravada no lugar\n"
    "                         fica em $XDG_STATE_HOME/Korali (sem XDG_STATE_HOME, em\n"
    "                         $HOME/.local/state/Korali)\n"
    "  KORALI_DATA_ROOT       a raiz dos dados, que faz as vezes do drive C: (padrão:\n"
    "                         <pasta do programa>/../share/korali)\n"
    "  KORALI_DRIVE_X         a pasta que faz as vezes do drive X: (X é a letra do drive)\n"
    "  KORALI_WINDOWS_DIR     a pasta do Windows, com a cópia antiga do Korali.ini (padrão: /etc)\n";
// The console default goes by the order told: with no screen and the output sent to a file, the
// terminal is ruled out too and headless remains.
inline constexpr std::string_view kConsoleEnvironmentHelp =
    "  KORALI_CONSOLE         sdl, terminal ou headless (padrão: a janela quando há tela, o\n"
    "                         terminal quando entrada e saída são um terminal, senão headless)\n"
    "  KORALI_AUDIO           sdl, null ou wav:ARQUIVO (grava num arquivo WAV o que se ouviria,\n"
    "                         pausas incluídas; padrão: sdl, ou null sem placa de som)\n";
// Differs from the Windows text only in the service, nm in place of wlanapi.
inline constexpr std::string_view kWlanEnvironmentHelp =
    "  KORALI_WLAN            nm (o NetworkManager), file:ARQUIVO (redes descritas num arquivo,\n"
    "                         para testes e demonstrações) ou none (padrão: nm)\n"
    "  KORALI_WLAN_TIMEOUT    segundos de espera por uma conexão (de 1 a 600; padrão: 45)\n";
#endif

}  // namespace korali::platform
