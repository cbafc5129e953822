// The test process's own environment, which the code under test reads and the programs it starts
// inherit. On Windows an empty value removes the variable, as the system knows no empty ones.
#pragma once

#include <optional>
#include <string>

namespace korali::testing {

void setEnvironment(const std::string& name, const std::string& value);
void unsetEnvironment(const std::string& name);
// The variable's value; none when it is not set.
std::optional<std::string> environmentValue(const std::string& name);

}  // namespace korali::testing
