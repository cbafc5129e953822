// A helper for the quitting tests. Opens the console, writes its process id to REPORT.pid
// once the window is up, and reads keys until it is ended; in the mode "voice" it starts
// the speech front door instead, whose built-in voice the test's settings keep from
// starting. Its last exit step writes how many windows it created and how many tones it
// played to REPORT.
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
  std::ofstream(report + ".pid") << getpid() << "\n";
  if (mode == "voice") korali::speechStart(0, "");
  for (;;) korali::console::readKey();
}
