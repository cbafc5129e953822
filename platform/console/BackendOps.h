// Inside the console platform: the operations one backend offers, and what the shared
// part keeps for every backend (the window handle and the update region).
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/console/ConsoleBackend.h"
#include "platform/system/Secret.h"

namespace korali::platform {

struct BackendOps {
  ConsoleBackendKind kind;
  bool (*start)();  // false: this backend cannot run here
  void (*stop)();
  SystemMetrics (*metrics)();
  bool (*createFont)(const FontRequest& request);
  void (*deleteFont)();
  TextMetrics (*textMetrics)();
  bool (*createWindow)(std::string_view title, int width, int height);
  void (*showWindow)(bool maximized);
  void (*destroyWindow)();
  void (*setTitle)(std::string_view title);
  void (*setSizeLimits)(int minWidth, int minHeight, int maxWidth, int maxHeight);
  bool (*isActive)();
  PixelRect (*windowRect)();
  void (*beginDrawing)();
  void (*endDrawing)();
  void (*drawText)(int x, int y, const char* bytes, std::size_t count, Rgb text, Rgb background);
  void (*copyArea)(int x, int y, int width, int height, int toX, int toY);
  void (*fillArea)(int x, int y, int width, int height, Rgb colour);
  void (*showCaret)(const CaretPlace& place);
  void (*hideCaret)();
  void (*echoOutput)(const char* bytes, std::size_t count);
  void (*messageBox)(std::string_view text, std::string_view caption);
  bool (*releaseScriptedKey)();
  bool (*inputEnded)();
  long (*pixel)(int x, int y);
  void (*clipboardText)(Secret& text);  // null: no clipboard (pastes arrive as typed keys)
};

const BackendOps& headlessBackend();
#ifdef _WIN32
const BackendOps& gdiBackend();
#else
const BackendOps& terminalBackend();
const BackendOps& sdlBackend();
bool sdlDisplayAvailable();  // a display to open a window on, without starting SDL
#endif

WindowHandle currentWindow();  // 0 while no window exists
std::string_view screenText();  // what the console's source gives; empty without one
// The backend lost its image: everything is invalid and WM_PAINT is posted.
void invalidateAndPostPaint();

}  // namespace korali::platform
