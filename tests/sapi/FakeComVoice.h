// An in-process SAPI 5 voice of the tests' own, in place of the system's: the SAPI 5 backend
// creates its voice from it (either runtime's class), and lists the voice tokens it gives.
// It keeps what it was asked (texts with their flags, the voice and rate set, purges) and
// speaks each text on a thread of its own for a time that grows with the text's length and
// shrinks with the rate, raising the start, word and end events that were asked for through
// the voice's Win32 notify event, as the system's voice does. Windows only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace korali::testing {

struct ComVoiceToken {
  std::wstring name;
  std::wstring language;  // the token's Language attribute: hexadecimal LCIDs, ";" between
};

// What the voice does wrong.
enum class ComVoiceFault {
  none,
  speakFails,  // every Speak answers E_FAIL
  neverEnds,   // a text starts and never ends, also when purged
};

struct ComVoiceText {
  std::wstring text;  // as received, in UTF-16
  DWORD flags = 0;
  std::wstring voice;  // the name of the voice set when it came
  long rate = 0;
};

// Two Brazilian Portuguese voices among others, not listed first.
std::vector<ComVoiceToken> usualComVoices();

// While it lives, the backend's objects are its own. One at a time.
class FakeComVoice {
 public:
  explicit FakeComVoice(std::vector<ComVoiceToken> tokens = usualComVoices(),
                        ComVoiceFault fault = ComVoiceFault::none);
  ~FakeComVoice();
  FakeComVoice(const FakeComVoice&) = delete;
  FakeComVoice& operator=(const FakeComVoice&) = delete;

  std::vector<ComVoiceText> texts() const;  // every Speak with a text, in order
  int purges() const;                       // Speak calls that purged the queue
  int speaking() const;                     // texts taken and not yet ended
  std::wstring voice() const;               // the name of the voice last set, empty before
  long rate() const;                        // the rate last set, 0 before
  bool volumeSet() const;
  int voicesAlive() const;     // voice objects created and not yet released
  std::wstring voiceClass() const;  // the class of the voice last created, "{...}"
};

}  // namespace korali::testing
