// What the user can do while the detector waits after a network's block: Enter goes on to the
// next network; C connects to the network, D disconnects the interface, E forgets the network
// (its saved profiles), S follows its signal, H or F1 says these keys. Every outcome is said
// in one sentence. Main thread, inside the report (the Wi-Fi handle open, speech started).
#pragma once

#include "platform/wlan/Wlan.h"

namespace korali {

// hint: the first wait of the report, which says the main keys once (spoken, not written,
// so the screen keeps the report as it was).
void waitAfterNetwork(platform::WlanHandle client, const platform::GUID& interfaceGuid,
                      platform::WLAN_AVAILABLE_NETWORK& network, bool hint);

}  // namespace korali
