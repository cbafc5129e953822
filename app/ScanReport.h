// The Wi-Fi detector's main flow: starts speech, announces itself, lists every wireless
// interface with its connection and the networks the service already knows (it never asks
// for a scan), waiting for Enter after each network, then finishes speech and waits for a
// last Enter. Lines go through speakLine; a few are only written to standard output; waits
// read a line from standard input. Main thread, after startModules. Without an interface
// list the console's exit code becomes kExitNoWifiService, also when the last wait ends
// the program.
#pragma once

namespace korali {

// True when the Wi-Fi service opened and listed its interfaces.
bool scanReport();

}  // namespace korali
