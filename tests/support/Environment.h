// The test process's own environment, which the code under test reads and the programs it starts
// inherit. On Windows an empty value removes the variable, as the system knows no empty ones.
#pragma once

#include <optional>
#include <string>

namespace korali::testing {

// The variable that puts the per-user settings folder elsewhere, for a test's own settings.
#ifdef _WIN32
inline constexpr const char* kConfigHome = "KORALI_APPDATA";
#else
inline constexpr const char* kConfigHome = "XDG_CONFIG_HOME";
#endif

void setEnvironment(const std::string& name, const std::string& value);
void unsetEnvironment(const std::string& name);
// The variable's value; none when it is not set.
std::optional<std::string> environmentValue(const std::string& name);

}  // namespace korali::testing
