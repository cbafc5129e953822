// Test helpers of the front end: the shared temporary folder; a recorder of loader messages;
// the installed data folder.
#pragma once

#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace korali::tts::testing {

using korali::testing::TempFolder;

// A message shower for the loaders that keeps what it was given.
std::vector<std::string>& shownMessages();
void recordMessage(const std::string& text);

// The folder of the committed data files as the build installs them.
std::string installedDataFolder();
// Loads the front end's data files from that folder, the loader's messages dropped.
bool loadInstalledData();

}  // namespace korali::tts::testing
