// The Wi-Fi fixture file, then every interface's connection and networks as the report asks.
#include "fuzz/WlanWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = korali::fuzz::scratchFile("wifi.txt", korali::fuzz::asText(data, size));
  if (const auto backend = korali::platform::openFixtureBackend(path)) korali::fuzz::walkBackend(*backend);
  return 0;
}
