// The test process's own environment, which the code under test reads and the programs it starts
// inherit. On Windows an empty value removes the variable, as the system knows no empty ones.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korali::testing {

void setEnvironment(const std::string& name, const std::string& value);
void unsetEnvironment(const std::string& name);
// The variable's value; none when it is not set.
std::optional<std::string> environmentValue(const std::string& name);

// Sets or removes variables for one scope and gives them back their earlier values at its end,
// so that a test leaves the next test of the same process the environment it found.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment();

  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);

 private:
  void remember(const std::string& name);

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace korali::testing
