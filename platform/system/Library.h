// Dynamic libraries loaded at run time (LoadLibrary/GetProcAddress on Windows, dlopen/dlsym
// here). A library named X in a system path is the file libX.so. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace korali::platform {

using LibraryHandle = void*;

// folder + "\libX.so": the file a Windows program would know as folder + "\X.dll".
std::string libraryFile(std::string_view systemFolder, std::string_view name);

LibraryHandle loadLibrary(std::string_view systemPath);  // nullptr when it cannot be loaded, or is cut short
void* librarySymbol(LibraryHandle library, const char* name);  // nullptr when it is not exported
void freeLibrary(LibraryHandle library);

// A library of the machine by its file name ("libSDL2-2.0.so.0"), where the system keeps its
// libraries: for a backend that loads what it uses only once it is chosen. nullptr when missing.
LibraryHandle loadSystemLibrary(const char* fileName);

// The entry point of that name into slot; false when the library does not export it.
template <typename F>
bool bindSymbol(LibraryHandle library, const char* name, F& slot) {
  slot = reinterpret_cast<F>(librarySymbol(library, name));
  return slot != nullptr;
}

}  // namespace korali::platform

// A table of a library's entry points, with the names and types of its header: one
// KORALI_LIBRARY_SLOT(name) member per entry point of a list macro ENTRIES(X), filled by
// KORALI_BIND_LIBRARY(ENTRIES, handle, table), which is true when the handle is a library
// (not null) that has them all.
#define KORALI_LIBRARY_SLOT(name) decltype(&::name) name = nullptr;
#define KORALI_LIBRARY_BIND_ENTRY(name) ok = ::korali::platform::bindSymbol(library, #name, table.name) && ok;
#define KORALI_BIND_LIBRARY(ENTRIES, handle, tableRef)              \
  [](::korali::platform::LibraryHandle library, auto& table) {      \
    bool ok = library != nullptr;                                   \
    if (ok) { ENTRIES(KORALI_LIBRARY_BIND_ENTRY) }                  \
    return ok;                                                      \
  }(handle, tableRef)
