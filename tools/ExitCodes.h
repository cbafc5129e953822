// Exit codes shared by the programs (listed in the README and in every --help).
#pragma once

namespace korali {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;        // the voice cannot start, or the program's data or port
constexpr int kExitUsage = 2;          // a bad command line
constexpr int kExitNoWifiService = 3;  // the Wi-Fi service is missing or cannot list interfaces

}  // namespace korali
