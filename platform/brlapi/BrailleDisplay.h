// A braille display driven through BrlAPI, when BRLTTY runs: shows one line of text at a
// time, and pans it with the display's own keys when it is wider than the display.
// One thread (the braille server's main loop).
#pragma once

#include <string_view>

namespace korali::platform {

// Connects to BRLTTY (BRLAPI_HOST and BRLAPI_AUTH choose which, as for every BrlAPI client)
// and takes the display; false when no BRLTTY answers. A lost connection later closes the
// display instead of ending the program.
bool openBrailleDisplay();
bool brailleDisplayOpen();
void closeBrailleDisplay();

// Shows the text (code page 1252) from its start; false when the display was lost.
bool showOnBrailleDisplay(std::string_view text);

// Takes the keys pressed on the display without waiting: panning moves the window over the
// line shown. False when the display was lost.
bool handleBrailleKeys();

}  // namespace korali::platform
