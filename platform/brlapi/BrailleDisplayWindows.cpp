// Windows: this build has no BrlAPI client, so no display is ever found and the braille server
// prints the lines it receives, as on Linux without BRLTTY.
#include "platform/brlapi/BrailleDisplay.h"

namespace korali::platform {

bool openBrailleDisplay() { return false; }
bool brailleDisplayOpen() { return false; }
void closeBrailleDisplay() {}
bool showOnBrailleDisplay(std::string_view) { return false; }
bool handleBrailleKeys() { return false; }

}  // namespace korali::platform
