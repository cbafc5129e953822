// The Windows packages under Wine, from Linux: commands run as Windows runs them, paths between
// the two systems, and the detector of an unpacked or installed copy run on its example.
#pragma once

#include <string>

#include "tests/support/ChildProcess.h"

namespace korali::testing {

// A command line as Windows hands it over (cmd /c): an installer reads "/D=C:\A B" unquoted.
ProgramRun runOnWine(const std::string& commandLine);
// A Windows variable (%APPDATA%) as Wine's programs see it.
std::string windowsVariable(const std::string& name);
std::string linuxPath(const std::string& windowsPath);
std::string windowsPath(const std::string& linuxPath);

// The zip (KORALI_WINDOWS_ZIP) unpacked into the folder `into`: the folder it made there; empty
// when it could not be unpacked.
std::string unpackZip(const std::string& into);

// The detector of the copy in `folder` (its bin\ and exemplos\), headless on the example
// Wi-Fi, with the Wine prefix's own AppData, Enter for every network.
ProgramRun runDetector(const std::string& folder);

}  // namespace korali::testing
