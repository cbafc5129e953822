// The Windows installer as a user runs it, silently, under Wine, for every user and for one: the
// zip's files in the folder asked for, the Start menu's shortcuts, the entry in the system's list
// of programs, and the installing user's Korali.ini completed (made, with its folder, when there
// was none); the installed detector reports the example as the zip's does; the uninstaller that
// entry names removes all it installed and keeps the user's Korali.ini.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"
#include "tests/windows/WineTesting.h"

namespace korali::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KoraliWifi";

// Every file below the folder, by its path from there.
std::set<std::string> filesBelow(const fs::path& folder) {
  std::set<std::string> files;
  std::error_code missing;
  for (fs::recursive_directory_iterator it(folder, missing), end; !missing && it != end; it.increment(missing)) {
    if (it->is_regular_file()) files.insert(fs::relative(it->path(), folder).generic_string());
  }
  return files;
}

// A value of the program's entry in the list of programs of the hive (HKLM, HKCU); none when
// the entry or the value is not there.
std::optional<std::string> uninstallValue(const std::string& hive, const std::string& name) {
  const ProgramRun run = runProgram("wine", {"reg", "query", hive + "\\" + kUninstallKey, "/v", name});
  const std::size_t type = run.output.find("REG_");
  if (run.exitCode != 0 || type == std::string::npos) return std::nullopt;
  // "    NAME    REG_SZ    value"
  const std::size_t value = run.output.find_first_not_of(' ', run.output.find(' ', type));
  return run.output.substr(value, run.output.find_first_of("\r\n", value) - value);
}

// The user's settings file of the Wine prefix, put back as it was at the end.
class UsersSettings {
 public:
  UsersSettings() : file_(linuxPath(windowsVariable("APPDATA") + "\\Korali\\Korali.ini")) {
    if (fs::exists(file_)) saved_ = readFileAt(file_);
  }
  ~UsersSettings() {
    if (saved_) {
      writeFileAt(file_, *saved_);
    } else {
      fs::remove(file_);
    }
  }
  const fs::path& file() const { return file_; }

 private:
  fs::path file_;
  std::optional<std::string> saved_;
};

TEST(WindowsInstaller, InstallsSilentlyReportsAsTheZipAndUninstallsAllButTheSettings) {
  const std::string setup = environmentValue("KORALI_WINDOWS_INSTALLER").value_or("");
  ASSERT_TRUE(fs::exists(setup)) << "KORALI_WINDOWS_INSTALLER: " << setup;
  const TempFolder folder{"installer"};
  const std::string unpacked = unpackZip(folder.file("zip"));
  ASSERT_FALSE(unpacked.empty());
  const ProgramRun fromZip = runDetector(unpacked);
  ASSERT_EQ(fromZip.exitCode, 0) << fromZip.errors;
  std::set<std::string> installed = filesBelow(unpacked);
  installed.insert("desinstalar.exe");
  const std::set<std::string> shortcuts = {"Korali Wi-Fi.lnk", "Completar as configurações do Korali Wi-Fi.lnk",
                                           "Leia-me do Korali Wi-Fi.lnk"};
  const UsersSettings settings;

  struct Mode {
    const char* option;
    const char* folder;  // on drive C:
    const char* hive;
    const char* otherHive;
    const char* startMenuOf;  // the variable that names the Start menu's owner folder
    const char* settings;     // the user's Korali.ini before; nullptr: not even its folder
  };
  for (const Mode& mode : {Mode{"/AllUsers", "korali-todos", "HKLM", "HKCU", "ProgramData", "[KORALI]\r\nMINHA=chave\r\n"},
                           Mode{"/CurrentUser", "korali-eu", "HKCU", "HKLM", "APPDATA", nullptr}}) {
    SCOPED_TRACE(mode.option);
    const std::string target = std::string("C:\\") + mode.folder + "\\Korali Wi-Fi";
    const fs::path host = linuxPath(target);
    const fs::path startMenu =
        linuxPath(windowsVariable(mode.startMenuOf) + "\\Microsoft\\Windows\\Start Menu\\Programs\\Korali Wi-Fi");
    fs::remove_all(host.parent_path());
    fs::remove_all(settings.file().parent_path());
    if (mode.settings) writeFileAt(settings.file(), mode.settings);

    const ProgramRun install = runOnWine(windowsPath(setup) + " /S " + mode.option + " /D=" + target);
    ASSERT_EQ(install.exitCode, 0) << install.errors;
    EXPECT_EQ(filesBelow(host), installed);
    EXPECT_EQ(filesBelow(startMenu), shortcuts);
    const std::string uninstall = uninstallValue(mode.hive, "UninstallString").value_or("");
    EXPECT_EQ(uninstall, "\"" + target + "\\desinstalar.exe\" " + mode.option);
    EXPECT_EQ(uninstallValue(mode.hive, "DisplayName"), "Korali Wi-Fi");
    EXPECT_EQ(uninstallValue(mode.otherHive, "DisplayName"), std::nullopt);
    const std::string completed = readFileAt(settings.file());
    EXPECT_NE(completed.find("dirLetras=c:\\lumira\\som\\letras\r\n"), std::string::npos) << completed;
    if (mode.settings) {
      EXPECT_EQ(completed.rfind(mode.settings, 0), 0u) << completed;
    }

    const ProgramRun run = runDetector(host.string());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, fromZip.output);
    const std::string kept = readFileAt(settings.file());

    // The registered command, from a copy outside the folder that waits for its end (_?=),
    // as the uninstaller does by itself from the temporary folder.
    const std::size_t quote = uninstall.find('"', 1);
    ASSERT_NE(quote, std::string::npos);
    const fs::path copy = folder.path() / "desinstalar.exe";
    fs::copy_file(linuxPath(uninstall.substr(1, quote - 1)), copy, fs::copy_options::overwrite_existing);
    const ProgramRun removal = runOnWine(windowsPath(copy.string()) + uninstall.substr(quote + 1) + " /S _?=" + target);
    EXPECT_EQ(removal.exitCode, 0) << removal.errors;
    EXPECT_FALSE(fs::exists(host));
    EXPECT_FALSE(fs::exists(startMenu));
    EXPECT_EQ(uninstallValue(mode.hive, "DisplayName"), std::nullopt);
    EXPECT_EQ(readFileAt(settings.file()), kept) << "the user's settings stay";
    fs::remove_all(host.parent_path());
  }
}

}  // namespace
}  // namespace korali::testing
