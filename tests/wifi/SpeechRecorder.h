// A stand-in for the speech front door, the console's standard streams and the keys of the
// report's waits that records a program's output as one transcript: spoken lines as "+ text"
// (followed by (spoken "text") when what is said differs), text only spoken as (said "text"),
// lines only written as they are, "<Enter>" where a line was read or Enter answered a wait,
// "(click)" where a click sounded, and the other speech calls in parentheses. Keys typed with
// typeKeys answer the waits first; then every wait gets Enter.
#pragma once

#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace korali::test {

class SpeechRecorder {
 public:
  SpeechRecorder();
  ~SpeechRecorder();
  std::string transcript() const;  // lines joined with "\n"; the CR LF line ends checked and dropped
  // Code page 1252 keys, one byte each (0 and a code for a special key, 27 for Esc).
  static void typeKeys(const std::string& keys);

 private:
  class EnterKeys : public std::streambuf {
   public:
    explicit EnterKeys(std::ostream& transcript) : transcript_(transcript) {}

   protected:
    int_type underflow() override;

   private:
    std::ostream& transcript_;
    char newline_ = '\n';
  };

  std::ostringstream screen_;
  EnterKeys keys_{screen_};
  std::streambuf* savedOut_;
  std::streambuf* savedIn_;
};

}  // namespace korali::test
