/*
 * Writes speech calls as marks on std::cout, so spoken and written output share one stream in the
 * order they happen. While a recorder lives, its string stream stands behind std::cout and its
 * newline source behind std::cin. Typed keys wait in one queue shared by every recorder.
 */
#include "tests/wifi/SpeechRecorder.h"

#include <deque>

#include "app/AnswerKeys.h"
#include "speech/SpeechOut.h"

namespace korali {
namespace {

std::deque<std::uint8_t> typed;

}  // namespace

void speechStart(int speed, const std::string& clipsFolder) {
  std::cout << "(speechStart " << speed << " '" << clipsFolder << "')\r\n";
}
void speakLine(const std::string& text) { std::cout << "+ " << text << "\r\n"; }
void speakLine(const std::string& shown, const std::string& spoken) {
  speakLine(shown);
  if (spoken != shown) std::cout << "(spoken \"" << spoken << "\")\r\n";
}
void speakText(const std::string& text) { std::cout << "(said \"" << text << "\")\r\n"; }
void playClick() { std::cout << "(click)" << std::flush; }
// A typed 13 is marked like the default Enter; other keys leave no mark.
std::uint8_t readAnswerKey() {
  std::uint8_t key = 13;
  if (!typed.empty()) {
    key = typed.front();
    typed.pop_front();
  }
  if (key == 13) std::cout << "<Enter>\r\n";
  return key;
}
bool answerKeyWithin(std::uint16_t) { return true; }
void discardPendingKeys() { std::cout << "(discardPendingKeys)\r\n"; }
void speechFinish() { std::cout << "(speechFinish)\r\n"; }

}  // namespace korali

namespace korali::test {

SpeechRecorder::EnterKeys::int_type SpeechRecorder::EnterKeys::underflow() {
  transcript_ << "<Enter>\r\n";
  // The get area holds one character, so reading past it comes back here and marks another Enter.
  setg(&newline_, &newline_, &newline_ + 1);
  return traits_type::to_int_type(newline_);
}

void SpeechRecorder::typeKeys(const std::string& keys) { typed.insert(typed.end(), keys.begin(), keys.end()); }

SpeechRecorder::SpeechRecorder() : savedOut_(std::cout.rdbuf(screen_.rdbuf())), savedIn_(std::cin.rdbuf(&keys_)) {}

SpeechRecorder::~SpeechRecorder() {
  // Keys left unread must not answer the next recorder's waits.
  typed.clear();
  std::cout.rdbuf(savedOut_);
  std::cin.rdbuf(savedIn_);
}

std::string SpeechRecorder::transcript() const {
  std::string text = screen_.str(), lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    // A lone "\n" ends no line here, so "a\nb" without CR LF comes back after the missing mark.
    if (end == std::string::npos) return lines + "<missing CR LF>" + text.substr(at);
    lines += text.substr(at, end - at) + "\n";
    at = end + 2;
  }
  return lines;
}

}  // namespace korali::test
