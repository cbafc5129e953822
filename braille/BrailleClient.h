// The braille link: sends every changed console row to the local braille server over TCP,
// one CR LF line per row. One-way; main thread.
#pragma once

#include <string_view>

namespace korali {

bool brailleLinkUp();

// Tried once when the console window is created; sets brailleLinkUp on success, reports nothing.
void openBrailleLink();

// Sends the text and CR LF in one send call; true when the call sent more than 0 bytes.
bool sendBrailleLine(std::string_view text);

}  // namespace korali
