// Windows: LoadLibrary and GetProcAddress; a library named X is the file X.dll.
#include <windows.h>

#include "platform/system/Library.h"
#include "platform/system/Paths.h"

namespace korali::platform {

std::string libraryFile(std::string_view systemFolder, std::string_view name) {
  std::string file(systemFolder);
  file += '\\';
  file += name;
  file += ".dll";
  return file;
}

LibraryHandle loadLibrary(std::string_view systemPath) { return loadSystemLibrary(hostPath(systemPath).c_str()); }

LibraryHandle loadSystemLibrary(const char* fileName) {
  // No dialog box for a library that is missing or damaged: the caller says why.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = LoadLibraryA(fileName);
  SetErrorMode(oldMode);
  return reinterpret_cast<LibraryHandle>(library);
}

void* librarySymbol(LibraryHandle library, const char* name) {
  if (library == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void freeLibrary(LibraryHandle library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace korali::platform
