#include "platform/system/Library.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/system/Paths.h"

namespace korali::platform {
namespace {

// A library cut short gets pages mapped past its end, and the first touch of one is a SIGBUS
// inside dlopen. A file whose loadable segments do not all lie inside it is refused first;
// anything else that is no library of this machine dlopen refuses by itself.
bool segmentsInsideFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  const auto size = static_cast<std::uint64_t>(file.tellg());
  Elf64_Ehdr header{};
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(&header), sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_phentsize != sizeof(Elf64_Phdr)) {
    return true;
  }
  // All the segment headers in one read: a seek and a read each would refill the stream's
  // buffer every time.
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  file.seekg(static_cast<std::streamoff>(header.e_phoff));
  if (!file.read(reinterpret_cast<char*>(segments.data()), static_cast<std::streamsize>(segments.size() * sizeof(Elf64_Phdr)))) {
    return false;
  }
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_type == PT_LOAD && (segment.p_filesz > size || segment.p_offset > size - segment.p_filesz)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string libraryFile(std::string_view systemFolder, std::string_view name) {
  std::string file(systemFolder);
  file += "\\lib";
  file += name;
  file += ".so";
  return file;
}

LibraryHandle loadLibrary(std::string_view systemPath) {
  const std::string path = hostPath(systemPath);
  if (!segmentsInsideFile(path)) return nullptr;
  // RTLD_LOCAL keeps the entry points of one library from answering for another's.
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// Bound lazily: SDL brings dozens of libraries whose every function would otherwise be looked
// up at once, a good part of its loading time, for the few that are called.
LibraryHandle loadSystemLibrary(const char* fileName) { return ::dlopen(fileName, RTLD_LAZY | RTLD_LOCAL); }

void* librarySymbol(LibraryHandle library, const char* name) {
  return library != nullptr ? ::dlsym(library, name) : nullptr;
}

void freeLibrary(LibraryHandle library) {
  if (library != nullptr) ::dlclose(library);
}

}  // namespace korali::platform
