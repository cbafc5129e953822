// The child of the helpers' own tests: prints each argument on a line of its own, then the
// variables named by KORALI_ECHO_VARIABLES ("NAME=value", or "NAME unset"), then its standard
// input; writes "errors" on standard error and ends with the exit code in KORALI_ECHO_EXIT.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::cout << argv[i] << "\n" << std::flush;  // read while it waits
  std::istringstream names(std::getenv("KORALI_ECHO_VARIABLES") ? std::getenv("KORALI_ECHO_VARIABLES") : "");
  for (std::string name; names >> name;) {
    const char* value = std::getenv(name.c_str());
    std::cout << name << (value ? "=" + std::string(value) : " unset") << '\n';
  }
  std::cout << std::cin.rdbuf() << std::flush;
  std::cerr << "errors";
  const char* code = std::getenv("KORALI_ECHO_EXIT");
  return code ? std::atoi(code) : 0;
}
