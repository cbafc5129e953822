// The built-in voice's recorded clips: one clip per character code, named clips, and number
// words joined into one continuous sound. Every operation waits until its sound has ended
// (or a key cut it short). Main thread.
#pragma once

#include <cstdint>
#include <string>

namespace korali {

// Folders end in "\": letters (character, fallback and number-word clips), named clips
// (names beginning with "_") and the program's own clips (any other name; may be empty).
void setClipFolders(const std::string& letters, const std::string& named, const std::string& own);

void speakCharacter(unsigned char c);
void playNamedClip(const std::string& name);
void spellText(const std::string& text);  // stops before the next character once a key waits

std::string numberToWords(std::int32_t n);  // 0 to 2,147,483,647, code page 1252 Portuguese
void speakNumberWords(const std::string& words, bool feminine);

}  // namespace korali
