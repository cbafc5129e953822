// SDL2, SDL2_ttf and fontconfig, loaded with dlopen when the window or SDL sound is chosen:
// a program that uses neither loads none of their libraries (and none of the display and
// sound-server libraries they bring). Each set is tried once; any thread once loaded.
//
// Code calls through the tables with SDL's own names: sdl->SDL_CreateWindow(...). A name
// that SDL defines as a macro of another (SDL_BlitSurface) reaches the entry it stands for.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include "platform/system/Library.h"

// The entry points used, by their exported names.
#define KORALI_SDL_ENTRIES(X)                                                                       \
  X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_SetHint) X(SDL_RegisterEvents) X(SDL_PushEvent)   \
  X(SDL_PollEvent) X(SDL_WaitEventTimeout) X(SDL_GetModState) X(SDL_StartTextInput)                 \
  X(SDL_HasClipboardText) X(SDL_GetClipboardText) X(SDL_free)                                       \
  X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_ShowWindow) X(SDL_RaiseWindow)                     \
  X(SDL_MaximizeWindow) X(SDL_SetWindowTitle) X(SDL_SetWindowMinimumSize)                           \
  X(SDL_SetWindowMaximumSize) X(SDL_GetWindowFlags) X(SDL_GetWindowPosition) X(SDL_GetWindowSize)   \
  X(SDL_GetWindowSurface) X(SDL_UpdateWindowSurfaceRects) X(SDL_GetDisplayBounds)                   \
  X(SDL_GetDisplayUsableBounds) X(SDL_ShowSimpleMessageBox) X(SDL_CreateRGBSurfaceWithFormat)       \
  X(SDL_ConvertSurface) X(SDL_FreeSurface) X(SDL_LockSurface) X(SDL_UnlockSurface) X(SDL_FillRect)  \
  X(SDL_UpperBlit) X(SDL_UpperBlitScaled) X(SDL_MapRGB) X(SDL_GetRGB) X(SDL_IntersectRect)          \
  X(SDL_UnionRect) X(SDL_GetNumAudioDrivers) X(SDL_GetAudioDriver) X(SDL_GetNumAudioDevices)        \
  X(SDL_GetAudioDeviceName) X(SDL_OpenAudioDevice) X(SDL_PauseAudioDevice) X(SDL_LockAudioDevice)   \
  X(SDL_UnlockAudioDevice) X(SDL_CloseAudioDevice)

#define KORALI_TTF_ENTRIES(X)                                                                 \
  X(TTF_Init) X(TTF_OpenFontIndex) X(TTF_CloseFont) X(TTF_SetFontSize) X(TTF_FontAscent)      \
  X(TTF_FontLineSkip) X(TTF_GlyphMetrics32) X(TTF_RenderGlyph32_Shaded)

#define KORALI_FONTCONFIG_ENTRIES(X)                                                           \
  X(FcPatternCreate) X(FcPatternDestroy) X(FcPatternAddString) X(FcPatternAddInteger)         \
  X(FcPatternGetString) X(FcPatternGetInteger) X(FcConfigSubstitute) X(FcDefaultSubstitute)   \
  X(FcFontMatch) X(FcWeightFromOpenType) X(FcFini)

namespace korali::platform {

struct SdlLibrary {
  KORALI_SDL_ENTRIES(KORALI_LIBRARY_SLOT)
};

struct FontLibraries {
  KORALI_TTF_ENTRIES(KORALI_LIBRARY_SLOT)
  KORALI_FONTCONFIG_ENTRIES(KORALI_LIBRARY_SLOT)
};

// Null when a library is missing or lacks an entry point.
const SdlLibrary* sdlLibrary();
const FontLibraries* fontLibraries();  // SDL2_ttf and fontconfig, both or neither

}  // namespace korali::platform
