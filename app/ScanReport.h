// The Wi-Fi detector's main flow: starts speech, announces itself, lists every wireless
// interface with its connection and the networks the service already knows (it never asks
// for a scan), waiting for Enter after each network, then finishes speech and waits for a
// last Enter. Lines go through speakLine; a few are only written to standard output; waits
// read a line from standard input. Main thread, after startModules.
#pragma once

namespace korali {

void scanReport();

}  // namespace korali
