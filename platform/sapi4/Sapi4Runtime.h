// The text-to-speech engines of the SAPI 4 runtime (Windows), through COM with the ANSI
// interfaces: the modes of the engine enumerator, one engine selected with its audio
// destination, its speed and pitch, texts, and an audio reset. The engine's notifications come
// on COM's threads; they wait here until the main thread takes them. Without the runtime there
// are no modes. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korali::platform::sapi4 {

// Mode names (code page 1252), in the enumerator's order; empty without the runtime.
std::vector<std::string> modes();

// Selects the mode (0-based) with the WAV file as its destination when outputFile (a system
// path) is not empty, else the multimedia device (-1: the default one); releases the engine
// before it. False, with nothing kept, when any step fails.
bool select(std::size_t mode, const std::string& outputFile, int device);
bool selected();
void speedSet(int speed);
void pitchSet(std::uint16_t pitch);

// The text and its terminating zero (length counts it); 0 when the engine took it.
long textData(const char* data, std::size_t length);
long audioReset();
void flush();    // completes the file destination
void release();  // the engine, its sinks and destinations

enum class Notification { TextStarted, TextDone, AudioStarted, AudioStopped };
std::vector<Notification> takeNotifications();  // in the order they came

}  // namespace korali::platform::sapi4
