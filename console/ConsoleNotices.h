// Inside the console: notices for the user (platform/system/Notices.h) shown on the screen,
// each as a line of its own at the first line start after it came, so that it never cuts
// into a line being written. Main thread.
#pragma once

namespace korali::console {

void startConsoleNotices();  // the console becomes the notices' sink
void stopConsoleNotices();

// Shows what is pending; a line that has begun is ended first.
void showPendingNotices();
bool atBlankLine();  // the cursor at the start of a blank row: a notice there cuts nothing

}  // namespace korali::console
