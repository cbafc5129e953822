// The console window of the platform: one window of text drawn in colour runs, whose
// keyboard, mouse, focus, paint and close events arrive as posted Windows-style messages
// (platform/messages) carrying Windows virtual-key codes.
//
// Backends (KORALI_CONSOLE): sdl (an SDL2 window, text with SDL2_ttf in a face found by name
// through fontconfig), terminal (ncurses), headless (nothing drawn; what the program writes
// goes to the real standard output and keys come from the real standard input, see
// HeadlessInput.h). Without KORALI_CONSOLE: sdl when a display is there and SDL video
// starts, terminal when standard input and output are terminals, headless otherwise.
// On Windows: gdi (a window of class "KaWinCrt") or headless, gdi unless asked otherwise.
//
// Coordinates are pixels of the client area; the terminal's pixel is one character cell.
// Texts are code page 1252. Main thread only; posting wakes the backend from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/messages/MessageQueue.h"

namespace korali::platform {

class Secret;

enum class ConsoleBackendKind { sdl, terminal, headless, gdi };

// Chooses and starts the backend once; later calls return the same choice.
ConsoleBackendKind startConsoleBackend();
// Closes the window and gives the terminal or display back; a later start chooses again.
void stopConsoleBackend();
// False for a terminal, which reports no key releases, so chords cannot be typed there.
bool backendReportsKeyReleases();
// False for the headless console, whose window has no image: what would be drawn on it is not
// worth the work of drawing (its cells are the screen). False too while no backend runs.
bool backendShowsImage();

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// What GetSystemMetrics and SPI_GETWORKAREA answer.
struct SystemMetrics {
  int screenWidth = 0, screenHeight = 0;
  int workWidth = 0, workHeight = 0;
  int frameWidth = 0, frameHeight = 0;
  int captionHeight = 0;
};
SystemMetrics systemMetrics();

// Height and width in pixels (0: chosen by the system), weight 0 to 1000 (0: normal).
struct FontRequest {
  std::string face;  // empty: the system's fixed face
  int height = 0;
  int width = 0;
  int weight = 0;
};
struct TextMetrics {
  int averageCharWidth = 0;
  int height = 0;
  int externalLeading = 0;
  int ascent = 0;
  int overhang = 0;
};
// False when no such font could be made; drawing then uses the stock fixed font.
bool createConsoleFont(const FontRequest& request);
void deleteConsoleFont();
TextMetrics textMetrics();  // of the console font, else of the stock fixed font

// The window: created hidden, shown by showConsoleWindow. 0 when it cannot be created.
WindowHandle createConsoleWindow(std::string_view title, int width, int height);
void showConsoleWindow(bool maximized);
int consoleWindowsCreated();  // in this process so far (tests)
void destroyConsoleWindow();
void setWindowTitle(std::string_view title);
std::string windowTitle();
void setWindowSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
bool isActiveWindow();
PixelRect windowRect();  // on the screen, frame included

// Drawing between beginDrawing and endDrawing; endDrawing shows the result.
void beginDrawing();
void endDrawing();
void drawText(int x, int y, const char* bytes, std::size_t count, Rgb text, Rgb background);
void copyArea(int x, int y, int width, int height, int toX, int toY);
void fillArea(int x, int y, int width, int height, Rgb colour);

// The update region (InvalidateRect / BeginPaint). A backend that lost its image invalidates
// it and posts WM_PAINT.
void invalidateWindow();
bool takeUpdateRect(PixelRect& out);  // false when nothing needs painting

// The caret: a rectangle in pixels and the cell it marks (text backends use the cell).
struct CaretPlace {
  int x = 0, y = 0, width = 0, height = 0;
  int column = 0, row = 0;
};
void showCaret(const CaretPlace& place);
void hideCaret();

// What the backend says to the program's own output: the headless backend copies the
// bytes to the real standard output; window backends ignore them.
void echoOutput(const char* bytes, std::size_t count);

// A modal message box; returns when the user has acknowledged it.
void messageBox(std::string_view text, std::string_view caption);

// The headless backend reads keys from standard input unless this is switched off before
// its window is created (tests that inject keys in-process).
void takeKeysFromStandardInput(bool on);

// A scripted keyboard (the headless backend's standard input, or scriptKeys) types only
// when the program waits for a key: releaseScriptedKey posts the next key press and tells
// whether there was one. So a script never overflows the key queue, and checks for a
// pending key do not take it.
bool releaseScriptedKey();
void scriptKeys(std::string_view script);  // adds to the scripted keyboard (tests)

// True once the keyboard can give no more keys (standard input ended and every scripted
// key handed over), so a wait for a key would never end.
bool consoleInputEnded();

// The text on the clipboard, code page 1252 ('?' for what it lacks), as much as `text` holds;
// empty when there is none, or where pastes arrive as typed keys (terminal, headless
// input). For where a key is typed: the copy read from the clipboard is wiped and freed.
void readClipboardText(Secret& text);
// The headless backend's clipboard, UTF-8 (tests).
void setHeadlessClipboard(std::string_view utf8);

// One pixel of the window's image as 0xRRGGBB; -1 outside it or when the backend draws no
// pixels. For tests of what was drawn.
long windowPixel(int x, int y);

// The text of the window's cells, for programs that read the window rather than its pixels:
// the console hands over a function that gives its screen, rows of 80 code page 1252
// characters one after another (empty while there is none). The GDI window gives it to another
// program that asks with the registered message "KoraliScreenText" (see GdiBackend.cpp).
using ScreenTextSource = std::string_view (*)();
void setScreenTextSource(ScreenTextSource source);

}  // namespace korali::platform
