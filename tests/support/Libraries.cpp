/*
 * Builds library names and paths from the platform layer's naming, the build's macros and
 * KORALI_BIN_DIR.
 */
#include "tests/support/Libraries.h"

#include "platform/system/Library.h"
#include "tests/support/Environment.h"

namespace korali::testing {

std::string synthesizerFileName() {
  const std::string file = platform::libraryFile("", "mbrola");
  // Backslashes in front are cut off, so that only the bare name is left.
  return file.substr(file.find_first_not_of('\\'));
}

std::filesystem::path builtLibrary(std::string_view target) {
  const std::filesystem::path bin = environmentValue("KORALI_BIN_DIR").value_or(".");
  return bin / KORALI_BUILT_LIBRARIES / (KORALI_LIBRARY_PREFIX + std::string(target) + KORALI_LIBRARY_SUFFIX);
}

}  // namespace korali::testing
