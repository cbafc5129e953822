#include "platform/sdl/SdlLibraries.h"

namespace korali::platform {
namespace {

// A library that lacks an entry point (too old) counts as missing; it stays loaded, as the
// process would gain nothing from unloading it.
bool loadSdl(SdlLibrary& table) {
  const LibraryHandle library = loadSystemLibrary("libSDL2-2.0.so.0");
  if (library == nullptr) return false;
  bool ok = true;
  KORALI_SDL_ENTRIES(KORALI_LIBRARY_BIND)
  return ok;
}

bool loadFonts(FontLibraries& table) {
  LibraryHandle library = loadSystemLibrary("libSDL2_ttf-2.0.so.0");
  if (library == nullptr) return false;
  bool ok = true;
  KORALI_TTF_ENTRIES(KORALI_LIBRARY_BIND)
  library = loadSystemLibrary("libfontconfig.so.1");
  if (library == nullptr) return false;
  KORALI_FONTCONFIG_ENTRIES(KORALI_LIBRARY_BIND)
  return ok;
}

}  // namespace

const SdlLibrary* sdlLibrary() {
  static SdlLibrary table;
  static const bool loaded = loadSdl(table);
  return loaded ? &table : nullptr;
}

const FontLibraries* fontLibraries() {
  static FontLibraries table;
  static const bool loaded = sdlLibrary() != nullptr && loadFonts(table);
  return loaded ? &table : nullptr;
}

}  // namespace korali::platform
