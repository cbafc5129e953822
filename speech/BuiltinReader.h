// The built-in voice's text reader: cuts a text into phrases (letter-to-sound rules and the
// diphone synthesizer), numbers (recorded word clips or digit by digit) and symbols
// (character clips, pauses, clicks for long repeats), each played to its end before the
// next. Main thread.
#pragma once

#include <string>
#include <string_view>

namespace korali {

// Pauses in milliseconds after a full stop, after a comma or dash, after a colon,
// semicolon or parenthesis.
void setReaderPauses(int fullStop, int comma, int colon);

// Reads the text aloud; returns when it has sounded, a key is pending or stopSpeech was called.
void readWithBuiltinVoice(const std::string& text);

void speakPunctuation(std::string_view rest);  // rest begins with the mark or dash
// In 50 ms steps, a pending key skips them; silence samples where nobody listens live.
void pauseFor(int milliseconds);

// Sees every pause as it begins (tests: on a live device a pause makes no sound to record).
using PauseObserver = void (*)(int milliseconds);
void setPauseObserver(PauseObserver observer);  // nullptr: none

}  // namespace korali
