#include "speech/BuiltinReader.h"

#include <cstdint>
#include <string_view>

#include "console/Console.h"
#include "diphone/DiphoneSynth.h"
#include "diphone/LetterToSound.h"
#include "speech/RecordedVoice.h"
#include "sound/WavPlayer.h"
#include "speech/SpeechOut.h"

namespace korali {
namespace {

constexpr std::size_t kLongestPhrase = 999;
constexpr int kRepeatsBeforeClick = 3;

struct Pauses {
  int fullStop = 250;
  int comma = 150;
  int colon = 200;
};

Pauses pauses;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLetter(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 128;
}

bool isWordCharacter(char c) { return c == ' ' || isLetter(c); }

bool isPunctuation(char c) { return std::string_view("(),.:;").find(c) != std::string_view::npos; }

// Upper case as the reader compares it: a-z, and the accented lower-case bytes 224-255.
char upper(char c) {
  const auto b = static_cast<unsigned char>(c);
  if ((b >= 'a' && b <= 'z') || b >= 224) return static_cast<char>(b - 32);
  return c;
}

bool isWww(std::string_view run) {
  return run.size() == 3 && upper(run[0]) == 'W' && upper(run[1]) == 'W' && upper(run[2]) == 'W';
}

// The rules take at most 999 characters at a time: a longer run goes in pieces, each cut
// after its last blank where it has one, so that no part of it is lost.
void speakPhrase(std::string_view phrase) {
  while (!phrase.empty() && !stopRequested()) {
    std::size_t length = phrase.size();
    if (length > kLongestPhrase) {
      const std::size_t blank = phrase.substr(0, kLongestPhrase).rfind(' ');
      length = blank == std::string_view::npos || blank == 0 ? kLongestPhrase : blank + 1;
    }
    synthSpeak(textToPhonemes(std::string(phrase.substr(0, length))), false);
    phrase.remove_prefix(length);
  }
}

// The reader's walk over one text: where it is and the repeat count of symbols. It moves
// an index; cutting the front off the text for every token made long lines quadratic.
class Reading {
 public:
  explicit Reading(std::string text) : text_(std::move(text)) {}

  void run() {
    while (!stopRequested() && !rest().empty()) {
      if (console::keyPressed()) {
        stopSpeech();
        return;
      }
      while (!rest().empty() && rest()[0] == '0') {
        playNamedClip("_zero");
        ++pos_;
        endSymbolRun();
      }
      if (rest().empty()) return;
      if (rest()[0] >= '1' && rest()[0] <= '9')
        readNumber();
      else if (isWordCharacter(rest()[0]))
        readPhrase();
      else
        readSymbol();
    }
  }

 private:
  std::string_view rest() const { return std::string_view(text_).substr(pos_); }

  std::string take(bool (*belongs)(char)) {
    const std::string_view left = rest();
    std::size_t n = 0;
    while (n < left.size() && belongs(left[n])) ++n;
    pos_ += n;
    return std::string(left.substr(0, n));
  }

  // The repeat count is for a run of one symbol: a word or number between two colons of a
  // MAC address makes the next colon a first one again, so that it is said and not clicked.
  void endSymbolRun() {
    lastSymbol_ = ' ';
    repeats_ = 0;
  }

  void readNumber() {
    endSymbolRun();
    const std::string number = take([](char c) { return isDigit(c) || c == '-'; });
    if (number.find('-') != std::string::npos || number.size() >= 7)
      spellText(number);
    else
      speakNumberWords(numberToWords(std::stoi(number)), false);
  }

  void readPhrase() {
    endSymbolRun();
    const std::string phrase = take(isWordCharacter);
    if (isWww(phrase))
      spellText(phrase);
    else
      speakPhrase(phrase);
    // A hyphen inside a compound word is not announced.
    if (rest().size() >= 2 && rest()[0] == '-' && isLetter(rest()[1])) ++pos_;
  }

  void readSymbol() {
    const std::string_view left = rest();
    char c = left[0];
    if (c == lastSymbol_) {
      if (++repeats_ > kRepeatsBeforeClick) {
        playClick();
        c = ' ';
      }
    } else {
      repeats_ = 0;
      lastSymbol_ = c;
    }
    if (left[0] == '-')
      readDash();
    else if (left.starts_with("://"))
      spellText(std::string(left.substr(0, 1)));  // the colon of a web address, without a pause
    else if (isPunctuation(c))
      speakPunctuation(left);
    else if (c != ' ' && c != '\r' && c != '\n' && c != '\t' && !console::keyPressed())
      speakCharacter(static_cast<unsigned char>(c));
    if (c == '\t') playNamedClip("_FON9");
    ++pos_;
  }

  void readDash() {
    const std::string_view left = rest();
    const char next = left.size() <= 2 ? ' ' : left[1];
    if (next == ' ' || next == '-')
      speakPunctuation(left);
    else if (isDigit(next))
      playNamedClip("_MENOS");
    else
      speakCharacter('-');
  }

  std::string text_;
  std::size_t pos_ = 0;
  char lastSymbol_ = ' ';
  int repeats_ = 0;
};

PauseObserver pauseObserver = nullptr;

}  // namespace

void setReaderPauses(int fullStop, int comma, int colon) { pauses = Pauses{fullStop, comma, colon}; }

void readWithBuiltinVoice(const std::string& text) {
  clearStopRequested();
  Reading(text + " ").run();
}

void speakPunctuation(std::string_view rest) {
  if (rest.empty() || console::keyPressed()) return;
  waitWhileSpeaking();
  const char p = rest[0];
  speakCharacter(static_cast<unsigned char>(p));
  const bool blankFollows = rest.size() > 1 && rest[1] == ' ';
  if (std::string_view("():;").find(p) != std::string_view::npos)
    pauseFor(pauses.colon);
  else if ((p == ',' || p == '-') && blankFollows)
    pauseFor(pauses.comma);
  else if (p == '.' && blankFollows)
    pauseFor(pauses.fullStop);
}

void setPauseObserver(PauseObserver observer) { pauseObserver = observer; }

// Steps of 50 ms, each skipped while a key is pending. Where nobody listens as the sound
// plays (a capture file, the null device) the pause is the same length of silence instead:
// sleeping would only make the file slow to write.
void pauseFor(int milliseconds) {
  if (pauseObserver) pauseObserver(milliseconds);
  const int steps = milliseconds / 50;
  if (!playsInRealTime()) {
    if (steps > 0 && !console::keyPressed()) playSilence(static_cast<std::uint32_t>(steps) * 50);
    return;
  }
  for (int step = 0; step < steps; ++step)
    if (!console::keyPressed()) console::sleepAndPump(50);
}

}  // namespace korali
