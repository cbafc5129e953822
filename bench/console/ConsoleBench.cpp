// writeText on the headless and SDL consoles: a full screen in one call, and line after
// line with scrolling. Run as build/bin/bench-console; the SDL runs use SDL's dummy video
// driver unless a display is set. The headless console's copy of the output goes to
// /dev/null, the report to the real standard output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/Console.h"
#include "console/ConsoleTesting.h"

namespace {

using korali::console::writeText;

const std::string kLine = std::string(80, 'x') + "\r\n";

void openConsole(const char* backend) {
  korali::console::testing::resetConsole();
  setenv("KORALI_CONSOLE", backend, 1);
  korali::console::ensureConsoleWindow();
}

void fullScreen(benchmark::State& state, const char* backend) {
  openConsole(backend);
  std::string screen;
  for (int row = 0; row < korali::console::kRows; ++row) screen += kLine;
  for (auto _ : state) writeText(screen.data(), screen.size());
  state.SetItemsProcessed(state.iterations());  // calls
}

// One 80-character line and its line end per call; after the first 25 every call scrolls.
void lines(benchmark::State& state, const char* backend) {
  openConsole(backend);
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) writeText(kLine.data(), kLine.size());
  }
  state.SetItemsProcessed(state.iterations() * 10000);  // calls
}

void oneLine(benchmark::State& state, const char* backend) {
  openConsole(backend);
  for (auto _ : state) writeText(kLine.data(), kLine.size());
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(fullScreen, headless, "headless")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(lines, headless, "headless")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(oneLine, headless, "headless")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fullScreen, sdl, "sdl")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(lines, sdl, "sdl")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(oneLine, sdl, "sdl")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string settings = (std::filesystem::temp_directory_path() / "korali-console-bench").string();
  std::filesystem::create_directories(settings);
  setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
  setenv("KORALI_AUDIO", "null", 1);
  if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
  korali::console::testing::useInProcessKeys();

  // The report keeps the real standard output; the console's copy goes to /dev/null.
  const int report = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  std::ofstream out("/proc/self/fd/" + std::to_string(report));

  benchmark::Initialize(&argc, argv);
  benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
  reporter.SetOutputStream(&out);
  reporter.SetErrorStream(&out);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  korali::console::testing::resetConsole();
  return 0;
}
