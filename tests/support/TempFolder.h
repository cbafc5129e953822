// A fresh folder for one test under the system's temporary folder, removed with everything
// in it at the end, and the small-file helpers the tests write their fixtures with.
// Each folder has a unique name, so tests also run in parallel.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace korali::testing {

// Writes the bytes to the file, creating its parent folders; returns the file's path.
inline std::string writeFileAt(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file.string();
}

// The file's bytes; empty when it cannot be read.
inline std::string readFileAt(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempFolder {
 public:
  // The folder is named "korali-<area>-XXXXXX", so a left-over one tells whose it was.
  explicit TempFolder(std::string_view area) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("korali-" + std::string(area) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (created()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool created() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view relative) const { return (path_ / relative).string(); }

  std::string write(std::string_view relative, std::string_view bytes) const {
    return writeFileAt(path_ / relative, bytes);
  }
  std::string read(std::string_view relative) const { return readFileAt(path_ / relative); }

 private:
  std::filesystem::path path_;
};

}  // namespace korali::testing
