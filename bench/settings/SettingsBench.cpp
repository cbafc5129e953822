// Cost of one setting read and write on a settings file shared by several programs
// (12 sections of 25 keys), as the console and the speech front door do at start-up.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "settings/ConfigStore.h"
#include "tests/support/TempFolder.h"

namespace {

struct SettingsFile {
  SettingsFile() {
    const std::filesystem::path& root = folder.path();
    std::filesystem::create_directories(root / "Korali");
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    setenv("KORALI_WINDOWS_DIR", root.c_str(), 1);
    std::ofstream out(root / "Korali" / "Korali.ini", std::ios::binary);
    for (int s = 0; s < 12; ++s) {
      out << "[SECAO" << s << "]\r\n";
      for (int k = 0; k < 25; ++k) out << "CHAVE" << k << "=c:\\lumira\\programa" << s << "\\valor" << k << "\r\n";
    }
    out << "[TRADUTOR]\r\nDIRLETRAS=@\\som\\letras\r\n";
  }
  korali::testing::TempFolder folder{"bench-settings"};
};

SettingsFile& settings() {
  static SettingsFile file;
  return file;
}

void BM_ReadSettingWithMacro(benchmark::State& state) {
  settings();
  for (auto _ : state) benchmark::DoNotOptimize(korali::readSetting("TRADUTOR", "DIRLETRAS"));
}
BENCHMARK(BM_ReadSettingWithMacro);

void BM_ReadSettingOrPresent(benchmark::State& state) {
  settings();
  for (auto _ : state) benchmark::DoNotOptimize(korali::readSettingOr("SECAO11", "CHAVE24", "x"));
}
BENCHMARK(BM_ReadSettingOrPresent);

void BM_WriteSetting(benchmark::State& state) {
  settings();
  int n = 0;
  for (auto _ : state) korali::writeSetting("SECAO6", "CHAVE12", std::to_string(n++ % 10));
}
BENCHMARK(BM_WriteSetting);

// A settings file made of path macros: one value holding N of them among N keys that hold
// one each, so the file grows with N. The time should grow about linearly with N.
void BM_ReadSettingOfManyMacros(benchmark::State& state) {
  const auto macros = static_cast<int>(state.range(0));
  korali::testing::TempFolder folder{"bench-macros"};
  const std::filesystem::path& root = folder.path();
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  setenv("KORALI_WINDOWS_DIR", root.c_str(), 1);
  std::string file = "[KORALI]\r\nPGMKORALI=p\r\n[TRADUTOR]\r\nMUITOS=";
  for (int i = 0; i < macros; ++i) file += "@\\";
  file += "\r\n";
  for (int i = 0; i < macros; ++i) file += "CHAVE" + std::to_string(i) + "=@\\v\r\n";
  korali::testing::writeFileAt(root / "Korali" / "Korali.ini", file);
  for (auto _ : state) benchmark::DoNotOptimize(korali::readSetting("TRADUTOR", "MUITOS"));
  settings();  // the other benchmarks' file again
  setenv("XDG_CONFIG_HOME", settings().folder.path().c_str(), 1);
  setenv("KORALI_WINDOWS_DIR", settings().folder.path().c_str(), 1);
}
BENCHMARK(BM_ReadSettingOfManyMacros)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
