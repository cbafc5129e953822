// A fresh folder for one test under the system's temporary folder, removed with everything
// in it at the end, and the small-file helpers the tests write their fixtures with.
// Each folder has a unique name, so tests also run in parallel.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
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
  // The folder is named "korali-<area>-<random>", so a left-over one tells whose it was. A name
  // is taken only by the one create_directory that made it, so parallel tests never share one.
  explicit TempFolder(std::string_view area) {
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate = parent / ("korali-" + std::string(area) + "-" + randomSuffix(random));
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = candidate;
        return;
      }
      if (error) return;  // the parent cannot take folders at all
    }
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
  static std::string randomSuffix(std::mt19937_64& random) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(8, ' ');
    for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
    return suffix;
  }

  std::filesystem::path path_;
};

}  // namespace korali::testing
