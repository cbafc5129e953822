// Test helpers of the front end: a unique temporary folder for one test, removed with its
// files at the end; a recorder of loader messages; the installed data folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korali::tts::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes the bytes (code page 1252 text or anything else) and returns the file's path.
  std::string write(std::string_view name, std::string_view bytes) const;
  std::string path(std::string_view name) const;

 private:
  std::filesystem::path dir_;
};

// A message shower for the loaders that keeps what it was given.
std::vector<std::string>& shownMessages();
void recordMessage(const std::string& text);

// The folder of the committed data files as the build installs them.
std::string installedDataFolder();

}  // namespace korali::tts::testing
