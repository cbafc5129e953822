#include "tests/tts/TtsTesting.h"

#include <cstdlib>
#include <filesystem>

#include "tts/TtsEngine.h"

namespace korali::tts::testing {

std::vector<std::string>& shownMessages() {
  static std::vector<std::string> shown;
  return shown;
}

void recordMessage(const std::string& text) { shownMessages().push_back(text); }

std::string installedDataFolder() {
  // The data root lies beside the programs' folder when only that one is given.
  const char* root = std::getenv("KORALI_DATA_ROOT");
  const char* bin = std::getenv("KORALI_BIN_DIR");
  const std::string base = root != nullptr ? root : std::string(bin != nullptr ? bin : ".") + "/../share/korali";
  // With its drive: on Windows a path from the root is on drive C:, which the tests move.
  return (std::filesystem::absolute(base) / "lumira" / "sabiatts").string();
}

bool loadInstalledData() {
  const std::string folder = installedDataFolder();
  return loadTtsData(folder + "/portug.nrl", folder + "/portug.exc", folder + "/portug.abr", folder + "/portug.pro",
                     folder + "/portug.dfn", [](const std::string&) {});
}

}  // namespace korali::tts::testing
