// Notices for the user that a facility has gone off or come back (no sound, braille lost),
// said when it happens: written to standard error and handed to the sink the console
// installs, which shows them on its screen, and so on the braille display. Main thread.
#pragma once

#include <string_view>

namespace korali::platform {

using NoticeSink = void (*)(std::string_view text);  // code page 1252

void setNoticeSink(NoticeSink sink);  // nullptr: standard error only

// The text is code page 1252, without a line end.
void noticeToUser(std::string_view text);

// The same on standard error only, for what must not appear on the screen.
void noticeOnStandardError(std::string_view text);

}  // namespace korali::platform
