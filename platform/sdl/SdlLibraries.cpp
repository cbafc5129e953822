#include "platform/sdl/SdlLibraries.h"

namespace korali::platform {
namespace {

// A library that lacks an entry point (too old) counts as missing; it stays loaded, as the
// process would gain nothing from unloading it.
bool loadSdl(SdlLibrary& table) {
  return KORALI_BIND_LIBRARY(KORALI_SDL_ENTRIES, loadSystemLibrary("libSDL2-2.0.so.0"), table);
}

bool loadFonts(FontLibraries& table) {
  return KORALI_BIND_LIBRARY(KORALI_TTF_ENTRIES, loadSystemLibrary("libSDL2_ttf-2.0.so.0"), table) &&
         KORALI_BIND_LIBRARY(KORALI_FONTCONFIG_ENTRIES, loadSystemLibrary("libfontconfig.so.1"), table);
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
