// The configuration store over any settings file: input = Korali.ini NUL section NUL key.
// Reads with the path macros expanded, then the same key with a default written back.
#include <stdlib.h>

#include "fuzz/FuzzSupport.h"
#include "settings/ConfigStore.h"

namespace {
bool pointAtScratch() {
  const char* root = korali::fuzz::scratch().path().c_str();
  for (const char* name : {"XDG_CONFIG_HOME", "HOME", "KORALI_DRIVE_C", "KORALI_WINDOWS_DIR"}) setenv(name, root, 1);
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = pointAtScratch();
  (void)ready;
  const auto parts = korali::fuzz::splitInput(korali::fuzz::asText(data, size), 3);
  korali::fuzz::scratchFile("Korali/Korali.ini", parts[0]);
  const std::string section(parts[1]), key(parts[2]);
  korali::readSetting(section, key);
  korali::readSetting("KORALI", "PGMKORALI");
  const std::string value = korali::readSettingOr(section, key, "padrao");
  korali::fuzz::check(!value.empty(), "a default fills an empty setting");
  return 0;
}
