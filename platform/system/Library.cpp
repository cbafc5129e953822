#include "platform/system/Library.h"

#include <dlfcn.h>

#include "platform/system/Paths.h"

namespace korali::platform {

std::string libraryFile(std::string_view systemFolder, std::string_view name) {
  std::string file(systemFolder);
  file += "\\lib";
  file += name;
  file += ".so";
  return file;
}

LibraryHandle loadLibrary(std::string_view systemPath) {
  // RTLD_LOCAL keeps the entry points of one library from answering for another's.
  return ::dlopen(hostPath(systemPath).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* librarySymbol(LibraryHandle library, const char* name) {
  return library != nullptr ? ::dlsym(library, name) : nullptr;
}

void freeLibrary(LibraryHandle library) {
  if (library != nullptr) ::dlclose(library);
}

}  // namespace korali::platform
