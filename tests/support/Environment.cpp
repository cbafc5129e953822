#include "tests/support/Environment.h"

#include <stdlib.h>

#include <algorithm>

namespace korali::testing {

// _putenv_s updates the C library's copy and the process's own, which children inherit.
void setEnvironment(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value.c_str());
#else
  setenv(name.c_str(), value.c_str(), 1);
#endif
}

void unsetEnvironment(const std::string& name) {
#ifdef _WIN32
  _putenv_s(name.c_str(), "");
#else
  unsetenv(name.c_str());
#endif
}

std::optional<std::string> environmentValue(const std::string& name) {
  const char* value = getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

ScopedEnvironment::~ScopedEnvironment() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      setEnvironment(name, *value);
    } else {
      unsetEnvironment(name);
    }
  }
}

void ScopedEnvironment::set(const std::string& name, const std::string& value) {
  remember(name);
  setEnvironment(name, value);
}

void ScopedEnvironment::unset(const std::string& name) {
  remember(name);
  unsetEnvironment(name);
}

void ScopedEnvironment::remember(const std::string& name) {
  const bool known = std::any_of(saved_.begin(), saved_.end(), [&](const auto& s) { return s.first == name; });
  if (!known) saved_.emplace_back(name, environmentValue(name));
}

}  // namespace korali::testing
