// Windows: a file that exists is replaced by a temporary beside it, renamed over it with
// MoveFileEx, so that a reader sees the old file or the new one; where the folder takes no new
// file the bytes are written over the old ones in place, as the profile functions of Windows
// write. A file marked read-only is left alone.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/system/Files.h"
#include "platform/system/FileRound.h"
#include "platform/system/Paths.h"

namespace korali::platform {
namespace {

class File {
 public:
  explicit File(HANDLE handle) : handle_(handle) {}
  ~File() {
    if (open()) CloseHandle(handle_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  bool close() {
    const bool ok = !open() || CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE handle_;
};

// Other programs may read, write and rename the file meanwhile, as with the profile functions.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openFile(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileA(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool writeAll(HANDLE file, std::string_view contents) {
  while (!contents.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1u << 20));
    if (!WriteFile(file, contents.data(), chunk, &written, nullptr) || written == 0) return false;
    contents.remove_prefix(written);
  }
  return true;
}

bool createNew(const std::string& path, std::string_view contents) {
  File file(openFile(path, GENERIC_WRITE, CREATE_NEW));
  if (!file.open()) return false;
  const bool ok = writeAll(file.get(), contents) && file.close();
  if (!ok) DeleteFileA(path.c_str());
  return ok;
}

// "<folder>\\.<name>." : the start of the temporaries beside the target.
std::string temporaryPrefix(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".";
}

// A name beside the target that no other writer uses at the same time.
std::string temporaryBeside(const std::string& path) {
  return temporaryPrefix(path) + std::to_string(GetCurrentProcessId()) + "." + std::to_string(GetTickCount());
}

// Temporaries of writers that were killed before their rename; a writer needs far less than
// this age, so a younger one may still be in use.
constexpr ULONGLONG kStaleAge = 10ull * 10'000'000;  // 10 s in the file times' 100 ns units

void removeStaleTemporaries(const std::string& path) {
  const std::string prefix = temporaryPrefix(path);
  const std::string folder = prefix.substr(0, prefix.find_last_of("\\/") + 1);
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) { return ULARGE_INTEGER{{t.dwLowDateTime, t.dwHighDateTime}}.QuadPart; };
  do {
    const bool file = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (file && ticks(now) > ticks(found.ftLastWriteTime) + kStaleAge) DeleteFileA((folder + found.cFileName).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

bool writeByRename(const std::string& path, std::string_view contents) {
  removeStaleTemporaries(path);
  const std::string temporary = temporaryBeside(path);
  if (!createNew(temporary, contents)) return false;
  if (MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFileA(temporary.c_str());
  return false;
}

bool rewriteInPlace(const std::string& path, std::string_view contents) {
  File file(openFile(path, GENERIC_WRITE, OPEN_EXISTING));
  return file.open() && writeAll(file.get(), contents) && SetEndOfFile(file.get()) && file.close();
}

}  // namespace

std::optional<std::string> readWholeFile(std::string_view systemPath) {
  const std::string path = hostPath(systemPath);
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  File file(openFile(path, GENERIC_READ, OPEN_EXISTING));
  if (!file.open()) return std::nullopt;
  std::string bytes;
  char chunk[16384];
  DWORD count = 0;
  while (ReadFile(file.get(), chunk, sizeof chunk, &count, nullptr)) {
    if (count == 0) return bytes;
    bytes.append(chunk, count);
  }
  return std::nullopt;
}

// Nothing is kept here but what a round shares.
std::shared_ptr<const std::string> readKeptFile(std::string_view systemPath) {
  if (std::shared_ptr<const std::string> shared = readInRound(systemPath)) return shared;
  std::optional<std::string> read = readWholeFile(systemPath);
  if (!read) return nullptr;
  auto bytes = std::make_shared<const std::string>(std::move(*read));
  keepForRound(systemPath, bytes);
  return bytes;
}

bool replaceWholeFile(std::string_view systemPath, std::string_view contents) {
  forgetRoundReads();  // what this write changes is read anew
  const std::string path = hostPath(systemPath);
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return (error == ERROR_FILE_NOT_FOUND) && createNew(path, contents);
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
  return writeByRename(path, contents) || rewriteInPlace(path, contents);
}

bool makeFolders(std::string_view systemPath) {
  const std::string path = hostPath(systemPath);
  // Each folder on the way down; one that is there, or a drive or share, refuses harmlessly.
  for (std::size_t end = path.find_first_of("\\/", path.find_first_not_of("\\/", 1)); end != std::string::npos;
       end = path.find_first_of("\\/", end + 1)) {
    CreateDirectoryA(path.substr(0, end).c_str(), nullptr);
  }
  CreateDirectoryA(path.c_str(), nullptr);
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace korali::platform
