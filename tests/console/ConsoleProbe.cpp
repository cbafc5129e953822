// A helper for the tests of the console's window, keys and ending, as a program of its own.
// Opens the console, writes its process id and cell size ("PID WIDTHxHEIGHT") to REPORT.pid
// once the window is up, and reads keys until it is ended, writing the code of each to
// REPORT.keys; in the mode "voice" it starts the speech front door first, whose built-in
// voice the test's settings keep from starting, in the mode "sound" it opens the sound
// device first. Its last exit step writes how many windows
// it created and how many tones it played to REPORT.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>

#include "console/Console.h"
#include "platform/audio/AudioTesting.h"
#include "platform/console/ConsoleBackend.h"
#include "speech/Modules.h"
#include "speech/SpeechOut.h"

namespace {

std::string report;

void writeReport() {
  const auto tones = korali::platform::testing::audioEvents(korali::platform::testing::AudioCall::LoopStart);
  std::ofstream(report) << "windows=" << korali::platform::consoleWindowsCreated() << " tones=" << tones.size()
                        << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  report = argv[1];
  const std::string mode = argv[2];
  std::atexit(writeReport);  // first in, so last to run
  korali::platform::testing::startAudioRecording();
  korali::startModules();
  korali::console::ensureConsoleWindow();
  const korali::platform::TextMetrics cell = korali::platform::textMetrics();
  std::ofstream(report + ".pid") << getpid() << " " << cell.averageCharWidth << "x"
                                 << cell.height + cell.externalLeading << "\n";
  if (mode == "voice") korali::speechStart(0, "");
  korali::platform::AudioDevice device = 0;
  if (mode == "sound") {
    korali::platform::openAudioDevice(korali::platform::AUDIO_MAPPER, {11025, 8, 1}, 0, device);
  }
  std::ofstream keys(report + ".keys");
  for (;;) keys << static_cast<int>(korali::console::readKey()) << " " << std::flush;
}
