/*
 * Gives tests a temporary folder that lives as long as its TempDir object, a process-wide list of
 * messages, and the path of the installed data.
 */
#include "tests/tts/TempDir.h"

#include <cstdlib>
#include <fstream>

namespace korali::tts::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korali-tts-XXXXXX").string();
  // mkdtemp fills in the X characters in place, so the pattern must be a writable string.
  dir_ = ::mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ignored);
}

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
  const std::string file = path(name);
  // The temporary stream closes at the end of this statement, so the bytes are written before the
  // path is returned.
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

std::string TempDir::path(std::string_view name) const { return (dir_ / name).string(); }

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
  return base + "/lumira/sabiatts";
}

}  // namespace korali::tts::testing
