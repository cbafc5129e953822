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

}  // namespace korali::platform
