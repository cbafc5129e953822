/*
 * Runs Wine's tools as child processes and cuts their output down to the one string a package test
 * needs. Variable and path queries keep the first line of output and do not look at the exit code,
 * so a caller judges the text itself. Unpacking, by contrast, reports failure as an empty string.
 */
#include "tests/windows/WineTesting.h"

#include <filesystem>

#include "tests/support/Environment.h"

namespace korali::testing {
namespace {

std::string firstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

ProgramRun runOnWine(const std::string& commandLine) { return runProgram("wine", {"cmd", "/c", commandLine}); }

// cmd echoes an undefined variable's name back, percent signs included, so the result is then that
// text and not an empty string.
std::string windowsVariable(const std::string& name) { return firstLine(runOnWine("echo %" + name + "%").output); }

std::string linuxPath(const std::string& windowsPath) {
  return firstLine(runProgram("winepath", {"-u", windowsPath}).output);
}

std::string windowsPath(const std::string& linuxPath) {
  return firstLine(runProgram("winepath", {"-w", linuxPath}).output);
}

std::string unpackZip(const std::string& into) {
  const std::string zip = environmentValue("KORALI_WINDOWS_ZIP").value_or("");
  std::filesystem::create_directories(into);
  // An unset variable gives an empty path, which does not exist, so cmake is not started.
  if (!std::filesystem::exists(zip) ||
      runProgram("cmake", {"-E", "chdir", into, "cmake", "-E", "tar", "xf", zip}).exitCode != 0) {
    return "";
  }
  return into + "/" + std::filesystem::path(zip).stem().string();
}

ProgramRun runDetector(const std::string& folder) {
  return runProgram("wine", {folder + "/bin/korali-wifi.exe"}, std::string(40, '\n'),
                    {"KORALI_DATA_ROOT", "KORALI_DRIVE_C", "KORALI_APPDATA", "KORALI_CONSOLE=headless",
                     "KORALI_AUDIO=null", "KORALI_WLAN=file:" + folder + "/exemplos/wifi-fixture.txt"});
}

}  // namespace korali::testing
