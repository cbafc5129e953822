// A small built-in voice made by the tests: clips and diphone entries whose samples are one
// byte value each, so that what the sound device was given can be read back as the list of
// units played. Settings, drive C: and the Windows folder live in a fresh temporary folder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace korali::testing {

class VoiceFixture {
 public:
  VoiceFixture();  // the folders and environment; no settings file yet

  const std::string& root() const { return root_; }
  std::string hostFile(const std::string& relative) const { return root_ + "/" + relative; }

  // The settings file in the per-user folder, and its text afterwards.
  void writeSettings(const std::string& text);
  std::string settingsText() const;

  // Settings that point both clip folders and the diphone folder at the fixture voice.
  static std::string voiceSettings();

  // A clip "c:\<folder>\<name>.wav" of length samples; each clip gets its own byte value.
  void addClip(const std::string& name, std::size_t length = 200, const std::string& folder = "letras");
  void addDiphone(const std::string& key, std::size_t length = 300);
  std::vector<std::uint8_t> clipSamples(const std::string& name) const;
  std::vector<std::uint8_t> diphoneSamples(const std::string& key) const;

  // Every number-word, digit, symbol and named clip the reader may ask for, the diphone
  // entries given, and the rules (each letter says itself) and an empty exception list.
  void writeVoice(const std::vector<std::string>& diphones);

  // The units in the sound queued since the recording started: clip names and diphone
  // keys, "click" for the click, "#" for a noise burst, "?" for anything else.
  // Each buffer ends any click or noise burst in it.
  std::vector<std::string> heard(const std::vector<std::vector<std::uint8_t>>& buffers) const;

 private:
  std::uint8_t nextValue();
  void writeDatabase() const;

  TempFolder folder_;
  std::string root_;
  int nextValue_ = 1;
  std::map<std::uint8_t, std::string> names_;
  std::map<std::string, std::vector<std::uint8_t>> clips_;
  std::map<std::string, std::vector<std::uint8_t>> diphones_;
};

// The buffers queued on the sound device since recording started, and their samples joined.
std::vector<std::vector<std::uint8_t>> queuedBuffers();
std::vector<std::uint8_t> queuedSamples();

// The samples of a WAV file written by the capture sound device.
std::vector<std::uint8_t> capturedSamples(const std::string& path);

// Puts a key into the console's key queue, as a key press does; it arrives with the next pump.
void pressKey(char key);

// Presses a key as soon as the first buffer of sound has been queued (for as long as the
// returned guard lives), as a user does who interrupts a long line.
class KeyAfterFirstBuffer {
 public:
  KeyAfterFirstBuffer();
  ~KeyAfterFirstBuffer();
  KeyAfterFirstBuffer(const KeyAfterFirstBuffer&) = delete;
  KeyAfterFirstBuffer& operator=(const KeyAfterFirstBuffer&) = delete;
};

// The text of one row of the console's screen, without trailing blanks.
std::string screenRow(int row);

}  // namespace korali::testing
