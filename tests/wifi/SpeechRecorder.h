// A stand-in for the speech front door and the console's standard streams that records a
// program's output as one transcript: spoken lines as "+ text" (followed by (spoken "text")
// when what is said differs), lines only written as they are, "<Enter>" where a line was
// read, and the speech calls in parentheses.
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
