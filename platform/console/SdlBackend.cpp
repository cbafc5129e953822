// The SDL console: a window whose surface holds the image of the text cells. Glyphs come
// from SDL2_ttf in the face fontconfig finds for the requested name (always a monospaced
// one), scaled to the cell when a character width is asked for. SDL events become posted
// messages; a post from another thread wakes SDL_WaitEvent through a user event.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/console/BackendOps.h"
#include "platform/console/KeyEvents.h"
#include "platform/console/ScancodeTable.h"
#include "platform/console/VirtualKeys.h"
#include "platform/sdl/SdlLibraries.h"
#include "platform/system/Text.h"

namespace korali::platform {
namespace {

const SdlLibrary* sdl = nullptr;  // loaded by start
const FontLibraries* fonts = nullptr;

constexpr int kDefaultHeight = 16;  // the stock fixed font
constexpr int kLargestCell = 400;
constexpr std::size_t kMostGlyphs = 4096;

SDL_Window* window = nullptr;
TTF_Font* font = nullptr;
bool requestedFont = false;  // the console font, not the stock one
TextMetrics cell{8, 16, 0, 13, 0};
int naturalAdvance = 8;
Uint32 wakeEvent = 0;
std::thread::id mainThread;
std::unordered_map<std::uint64_t, SDL_Surface*> glyphs;
std::array<Uint32, 256> codePoints{};

SDL_Surface* surface = nullptr;  // the window's, between beginDrawing and endDrawing
int drawingDepth = 0;
SDL_Rect dirty{};
bool caretVisible = false;
SDL_Rect caret{};
bool focused = false;  // as last told to the console

// --- fonts ---------------------------------------------------------------------------------

std::string matchFontFile(const std::string& face, int weight, int& index) {
  FcPattern* pattern = fonts->FcPatternCreate();
  if (!face.empty()) fonts->FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  fonts->FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
  // Without this, a missing face falls back to a proportional one.
  fonts->FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  if (weight > 0) fonts->FcPatternAddInteger(pattern, FC_WEIGHT, fonts->FcWeightFromOpenType(std::min(weight, 1000)));
  fonts->FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  fonts->FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = fonts->FcFontMatch(nullptr, pattern, &result);
  std::string file;
  if (match) {
    FcChar8* path = nullptr;
    if (fonts->FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<char*>(path);
    if (fonts->FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    fonts->FcPatternDestroy(match);
  }
  fonts->FcPatternDestroy(pattern);
  return file;
}

void clearGlyphs() {
  for (auto& [key, glyph] : glyphs) sdl->SDL_FreeSurface(glyph);
  glyphs.clear();
}

void closeFont() {
  clearGlyphs();
  if (font) fonts->TTF_CloseFont(font);
  font = nullptr;
}

// Opens the face with a point size whose line height is the requested pixel height.
TTF_Font* openSized(const std::string& file, int index, int height) {
  TTF_Font* opened = fonts->TTF_OpenFontIndex(file.c_str(), height, index);
  if (!opened) return nullptr;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int skip = fonts->TTF_FontLineSkip(opened);
    if (skip <= 0 || skip == height) break;
    const int size = std::max(1, height * height / skip);
    if (fonts->TTF_SetFontSize(opened, size) != 0) break;
    if (fonts->TTF_FontLineSkip(opened) > height && size > 1) fonts->TTF_SetFontSize(opened, size - 1);
  }
  return opened;
}

bool openFont(const std::string& face, int height, int width, int weight) {
  closeFont();
  int index = 0;
  const std::string file = matchFontFile(face, weight, index);
  if (file.empty()) return false;
  font = openSized(file, index, std::clamp(height, 4, kLargestCell));
  if (!font) return false;
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  if (fonts->TTF_GlyphMetrics32(font, 'W', &minX, &maxX, &minY, &maxY, &advance) != 0 || advance <= 0) advance = height / 2;
  naturalAdvance = std::max(1, advance);
  cell.averageCharWidth = width > 0 ? std::clamp(width, 1, kLargestCell) : naturalAdvance;
  cell.height = std::max(1, fonts->TTF_FontLineSkip(font));
  cell.externalLeading = 0;
  cell.ascent = fonts->TTF_FontAscent(font);
  cell.overhang = 0;
  return true;
}

// --- drawing -------------------------------------------------------------------------------

SDL_Color sdlColour(Rgb c) { return SDL_Color{c.red, c.green, c.blue, 255}; }

std::uint64_t packed(Rgb c) { return std::uint64_t{c.red} << 16 | std::uint64_t{c.green} << 8 | c.blue; }

SDL_Surface* renderGlyph(unsigned char byte, Rgb text, Rgb background) {
  SDL_Surface* glyph = sdl->SDL_CreateRGBSurfaceWithFormat(0, cell.averageCharWidth, cell.height, 32,
                                                      surface->format->format);
  if (!glyph) return nullptr;
  sdl->SDL_FillRect(glyph, nullptr, sdl->SDL_MapRGB(glyph->format, background.red, background.green, background.blue));
  if (font && byte != ' ') {
    SDL_Surface* shaded = fonts->TTF_RenderGlyph32_Shaded(font, codePoints[byte], sdlColour(text), sdlColour(background));
    if (shaded) {
      SDL_Surface* converted = sdl->SDL_ConvertSurface(shaded, glyph->format, 0);
      if (converted) {
        // A requested character width stretches the glyph to the cell, as the console font does.
        SDL_Rect to{0, 0, converted->w * cell.averageCharWidth / naturalAdvance, converted->h};
        if (to.w == converted->w) sdl->SDL_BlitSurface(converted, nullptr, glyph, &to);
        else sdl->SDL_BlitScaled(converted, nullptr, glyph, &to);
        sdl->SDL_FreeSurface(converted);
      }
      sdl->SDL_FreeSurface(shaded);
    }
  }
  return glyph;
}

SDL_Surface* glyphFor(unsigned char byte, Rgb text, Rgb background) {
  const std::uint64_t key = std::uint64_t{byte} << 48 | packed(text) << 24 | packed(background);
  if (auto found = glyphs.find(key); found != glyphs.end()) return found->second;
  if (glyphs.size() >= kMostGlyphs) clearGlyphs();
  SDL_Surface* glyph = renderGlyph(byte, text, background);
  if (glyph) glyphs.emplace(key, glyph);
  return glyph;
}

void markDirty(const SDL_Rect& r) {
  if (dirty.w == 0 || dirty.h == 0) dirty = r;
  else sdl->SDL_UnionRect(&dirty, &r, &dirty);
}

// The caret inverts the pixels under it; drawing takes it away first and puts it back after.
void invertCaret() {
  if (!surface || surface->format->BytesPerPixel != 4) return;
  SDL_Rect r = caret;
  const SDL_Rect all{0, 0, surface->w, surface->h};
  if (!sdl->SDL_IntersectRect(&r, &all, &r)) return;
  sdl->SDL_LockSurface(surface);
  for (int y = r.y; y < r.y + r.h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = r.x; x < r.x + r.w; ++x) row[x] ^= 0x00FFFFFFu;
  }
  sdl->SDL_UnlockSurface(surface);
  markDirty(r);
}

void begin() {
  if (drawingDepth++ > 0 || !window) return;
  surface = sdl->SDL_GetWindowSurface(window);
  dirty = SDL_Rect{};
  if (caretVisible) invertCaret();
}

void end() {
  if (drawingDepth == 0 || --drawingDepth > 0) return;
  if (!surface) return;
  if (caretVisible) invertCaret();
  if (dirty.w > 0 && dirty.h > 0) sdl->SDL_UpdateWindowSurfaceRects(window, &dirty, 1);
  surface = nullptr;
}

void drawText(int x, int y, const char* bytes, std::size_t count, Rgb text, Rgb background) {
  begin();
  if (surface) {
    const Uint32 blank = sdl->SDL_MapRGB(surface->format, background.red, background.green, background.blue);
    for (std::size_t i = 0; i < count;) {
      SDL_Rect to{x + static_cast<int>(i) * cell.averageCharWidth, y, cell.averageCharWidth, cell.height};
      if (bytes[i] == ' ') {  // a run of blanks is one fill
        std::size_t end = i + 1;
        while (end < count && bytes[end] == ' ') ++end;
        to.w = static_cast<int>(end - i) * cell.averageCharWidth;
        sdl->SDL_FillRect(surface, &to, blank);
        i = end;
        continue;
      }
      if (SDL_Surface* glyph = glyphFor(static_cast<unsigned char>(bytes[i]), text, background)) {
        sdl->SDL_BlitSurface(glyph, nullptr, surface, &to);
      }
      ++i;
    }
    markDirty(SDL_Rect{x, y, static_cast<int>(count) * cell.averageCharWidth, cell.height});
  }
  end();
}

void copyArea(int x, int y, int width, int height, int toX, int toY) {
  begin();
  if (surface && surface->format->BytesPerPixel == 4) {
    SDL_Rect from{x, y, width, height};
    const SDL_Rect all{0, 0, surface->w, surface->h};
    SDL_Rect to{toX, toY, width, height};
    if (sdl->SDL_IntersectRect(&from, &all, &from) && sdl->SDL_IntersectRect(&to, &all, &to)) {
      const int w = std::min(from.w, to.w), h = std::min(from.h, to.h);
      sdl->SDL_LockSurface(surface);
      auto* pixels = static_cast<Uint8*>(surface->pixels);
      // Row by row, in the order that does not overwrite rows still to be copied.
      for (int i = 0; i < h; ++i) {
        const int r = toY <= y ? i : h - 1 - i;
        std::memmove(pixels + (to.y + r) * surface->pitch + to.x * 4,
                     pixels + (from.y + r) * surface->pitch + from.x * 4, static_cast<std::size_t>(w) * 4);
      }
      sdl->SDL_UnlockSurface(surface);
      markDirty(SDL_Rect{to.x, to.y, w, h});
    }
  }
  end();
}

void fillArea(int x, int y, int width, int height, Rgb colour) {
  begin();
  if (surface) {
    const SDL_Rect r{x, y, width, height};
    sdl->SDL_FillRect(surface, &r, sdl->SDL_MapRGB(surface->format, colour.red, colour.green, colour.blue));
    markDirty(r);
  }
  end();
}

void showCaret(const CaretPlace& place) {
  begin();  // takes an old caret away
  caret = SDL_Rect{place.x, place.y, place.width, place.height};
  caretVisible = true;
  end();
}

void hideCaret() {
  if (!caretVisible) return;
  begin();  // takes the caret away
  caretVisible = false;
  end();
}

// --- events --------------------------------------------------------------------------------

SDL_Keycode lastKeyDown = SDLK_UNKNOWN;  // the key whose text may follow

void postKey(const SDL_KeyboardEvent& key, bool down) {
  if (down) lastKeyDown = key.keysym.sym;
  std::uint8_t vk = virtualKeyForScancode(key.keysym.scancode);
  if (vk == 0 || !window) return;
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0 || vk == kVkMenu;
  const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
  if (vk == kVkPause && ctrl) vk = kVkCancel;  // Ctrl+Break
  const bool system = (alt && !ctrl) || vk == kVkF10;
  const std::uint32_t message = down ? (system ? kWmSysKeyDown : kWmKeyDown) : (system ? kWmSysKeyUp : kWmKeyUp);
  const WindowHandle handle = currentWindow();
  postMessage(Message{handle, message, vk, 0});
  if (!down) return;
  // Keys that type a control character, which SDL gives no text event for.
  int c = -1;
  switch (vk) {
    case kVkReturn: c = 13; break;
    case kVkBack: c = 8; break;
    case kVkTab: c = 9; break;
    case kVkEscape: c = 27; break;
    default:
      if (ctrl && !alt && vk >= 'A' && vk <= 'Z') c = vk & 31;
      break;
  }
  if (c >= 0) postMessage(Message{handle, system ? kWmSysChar : kWmChar, static_cast<std::uintptr_t>(c), 0});
}

// Right Alt is AltGr on many layouts (the Brazilian one among them) and plain Alt on others;
// SDL tells them apart by nothing but the text: a character the key does not give by itself
// was typed with AltGr, and is a character like any other.
bool typedWithAltGr(const std::string& text, SDL_Keymod mods) {
  if (!(mods & KMOD_RALT) || (mods & KMOD_LALT) || text.size() != 1) return false;
  const auto c = static_cast<unsigned char>(text[0]);
  const auto own = static_cast<unsigned char>(lastKeyDown < 256 ? lastKeyDown : 0);
  return c != own && std::tolower(c) != own;
}

void postText(const char* utf8) {
  const SDL_Keymod mods = sdl->SDL_GetModState();
  const std::string text = utf8ToCp1252(utf8);
  const bool system = (mods & KMOD_ALT) && !(mods & KMOD_CTRL) && !typedWithAltGr(text, mods);
  for (char c : text) {
    postMessage(Message{currentWindow(), system ? kWmSysChar : kWmChar, static_cast<std::uint8_t>(c), 0});
  }
}

std::uint8_t buttonKey(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return kVkLButton;
    case SDL_BUTTON_RIGHT: return kVkRButton;
    case SDL_BUTTON_MIDDLE: return kVkMButton;
    default: return 0;
  }
}

std::uint32_t buttonMessage(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return kWmLButtonDown;
    case SDL_BUTTON_RIGHT: return kWmRButtonDown;
    case SDL_BUTTON_MIDDLE: return kWmMButtonDown;
    default: return 0;
  }
}

void gainFocus() {
  if (!focused) postMessage(Message{currentWindow(), kWmSetFocus, 0, 0});
  focused = true;
}

void windowEvent(const SDL_WindowEvent& e) {
  const WindowHandle handle = currentWindow();
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: postMessage(Message{handle, kWmClose, 0, 0}); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: gainFocus(); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (focused) postMessage(Message{handle, kWmKillFocus, 0, 0});
      focused = false;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      postMessage(Message{handle, kWmGetMinMaxInfo, 0, 0});
      invalidateAndPostPaint();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: invalidateAndPostPaint(); break;
    default: break;
  }
}

void translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: postQuitMessage(0); break;  // also SIGINT and SIGTERM
    case SDL_WINDOWEVENT: windowEvent(e.window); break;
    case SDL_KEYDOWN: postKey(e.key, true); break;
    case SDL_KEYUP: postKey(e.key, false); break;
    case SDL_TEXTINPUT: postText(e.text.text); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (const std::uint8_t key = buttonKey(e.button.button)) setAsyncKeyDown(key, e.type == SDL_MOUSEBUTTONDOWN);
      if (e.type == SDL_MOUSEBUTTONDOWN && buttonMessage(e.button.button) != 0 && window) {
        // X reports the click that activates the window before the focus; the console must
        // see the focus first, with the button down, to leave that click alone.
        gainFocus();
        postMouseButton(currentWindow(), buttonMessage(e.button.button));
      }
      break;
    case SDL_MOUSEWHEEL: {
      const int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (steps != 0 && window) postMouseWheel(currentWindow(), steps > 0 ? 120 : -120);
      break;
    }
    default: break;
  }
}

void poll() {
  SDL_Event e;
  while (sdl->SDL_PollEvent(&e)) translate(e);
}

void wait(int timeoutMs) { sdl->SDL_WaitEventTimeout(nullptr, timeoutMs); }

void wake() {
  // A post on the main thread is seen before the main thread waits.
  if (std::this_thread::get_id() == mainThread) return;
  SDL_Event e{};
  e.type = wakeEvent;
  sdl->SDL_PushEvent(&e);
}

constexpr EventSource kEvents{poll, wait, wake};

// --- the backend ---------------------------------------------------------------------------

// A video driver may start and still refuse every window (a display that is gone, no
// access to it); the console would then retry for ever, so such a driver does not count.
bool canOpenWindows() {
  SDL_Window* probe = sdl->SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
  if (!probe) return false;
  sdl->SDL_DestroyWindow(probe);
  return true;
}

bool start() {
  sdl = sdlLibrary();
  fonts = fontLibraries();
  if (!sdl || !fonts) return false;
  // Only drivers that show a window on the user's display: without them SDL would settle for
  // an off-screen one that nobody sees (SDL_VIDEODRIVER still chooses, e.g. dummy in tests).
  if (!std::getenv("SDL_VIDEODRIVER")) sdl->SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  sdl->SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (sdl->SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  if (!canOpenWindows() || fonts->TTF_Init() != 0) {
    sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  for (int b = 0; b < 256; ++b) {
    const std::string utf8 = cp1252ToUtf8(std::string(1, static_cast<char>(b)));
    // Decoded by hand: one to three bytes, all inside the Basic Multilingual Plane.
    const auto u = [&](std::size_t i) { return static_cast<Uint32>(static_cast<unsigned char>(utf8[i])); };
    if (utf8.size() == 1) codePoints[b] = u(0);
    else if (utf8.size() == 2) codePoints[b] = (u(0) & 0x1F) << 6 | (u(1) & 0x3F);
    else codePoints[b] = (u(0) & 0x0F) << 12 | (u(1) & 0x3F) << 6 | (u(2) & 0x3F);
  }
  wakeEvent = sdl->SDL_RegisterEvents(1);
  mainThread = std::this_thread::get_id();
  setEventSource(&kEvents);
  return true;
}

void destroyWindow() {
  caretVisible = false;
  clearGlyphs();
  if (window) sdl->SDL_DestroyWindow(window);
  window = nullptr;
}

// SDL video stays up until the process ends: quitting it unloads the display's libraries,
// and a later start (tests) would only load them again.
void stop() {
  setEventSource(nullptr);
  destroyWindow();
  closeFont();
  fonts->FcFini();
}

SystemMetrics metrics() {
  SystemMetrics m;
  SDL_Rect bounds{0, 0, 1024, 768}, usable{0, 0, 1024, 768};
  sdl->SDL_GetDisplayBounds(0, &bounds);
  if (sdl->SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = bounds;
  m.screenWidth = bounds.w;
  m.screenHeight = bounds.h;
  m.workWidth = usable.w;
  m.workHeight = usable.h;
  return m;  // SDL sizes the client area: frames and caption are the window manager's
}

bool createFont(const FontRequest& request) {
  const std::string face = cp1252ToUtf8(request.face);
  requestedFont = openFont(face, request.height > 0 ? request.height : kDefaultHeight, request.width,
                           request.weight);
  if (!requestedFont) openFont("", kDefaultHeight, 0, 0);
  return requestedFont;
}

void deleteFont() {
  if (!requestedFont) return;
  requestedFont = false;
  openFont("", kDefaultHeight, 0, 0);  // drawing goes on in the stock fixed font
}

TextMetrics textMetrics() { return cell; }

// Centred in the work area and never beyond it: SDL would centre a window wider than the
// screen at a negative position, cutting off its first columns.
SDL_Rect placement(int width, int height) {
  SDL_Rect usable{0, 0, 1024, 768};
  if (sdl->SDL_GetDisplayUsableBounds(0, &usable) != 0) sdl->SDL_GetDisplayBounds(0, &usable);
  const int w = std::clamp(width, 1, std::max(usable.w, 1));
  const int h = std::clamp(height, 1, std::max(usable.h, 1));
  return SDL_Rect{usable.x + (usable.w - w) / 2, usable.y + (usable.h - h) / 2, w, h};
}

bool createWindow(std::string_view title, int width, int height) {
  const SDL_Rect place = placement(width, height);
  window = sdl->SDL_CreateWindow(cp1252ToUtf8(title).c_str(), place.x, place.y, place.w, place.h,
                            SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (!window) return false;
  focused = false;
  sdl->SDL_StartTextInput();
  return true;
}

void showWindow(bool maximized) {
  sdl->SDL_ShowWindow(window);
  if (maximized) sdl->SDL_MaximizeWindow(window);
  sdl->SDL_RaiseWindow(window);
}

void setTitle(std::string_view title) { sdl->SDL_SetWindowTitle(window, cp1252ToUtf8(title).c_str()); }

void setSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
  sdl->SDL_SetWindowMinimumSize(window, std::max(minWidth, 1), std::max(minHeight, 1));
  sdl->SDL_SetWindowMaximumSize(window, std::max(maxWidth, minWidth), std::max(maxHeight, minHeight));
}

bool isActive() { return (sdl->SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0; }

PixelRect windowRect() {
  int x = 0, y = 0, w = 0, h = 0;
  sdl->SDL_GetWindowPosition(window, &x, &y);
  sdl->SDL_GetWindowSize(window, &w, &h);
  return PixelRect{x, y, x + w, y + h};
}

void echoOutput(const char*, std::size_t) {}

void messageBox(std::string_view text, std::string_view caption) {
  if (sdl->SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, cp1252ToUtf8(caption).c_str(),
                               cp1252ToUtf8(text).c_str(), window) != 0) {
    headlessBackend().messageBox(text, caption);  // no box on this display: a printed line
  }
}

// SDL's copy holds a key: wiped before it is freed.
void clipboardText(Secret& text) {
  if (!sdl->SDL_HasClipboardText()) return;
  char* utf8 = sdl->SDL_GetClipboardText();
  if (!utf8) return;
  const std::size_t size = std::strlen(utf8);
  utf8ToSecret(std::string_view(utf8, size), text);
  wipeBytes(utf8, size);
  sdl->SDL_free(utf8);
}

bool releaseScriptedKey() { return false; }
bool inputEnded() { return false; }

long pixel(int x, int y) {
  SDL_Surface* image = sdl->SDL_GetWindowSurface(window);
  if (!image || x < 0 || y < 0 || x >= image->w || y >= image->h || image->format->BytesPerPixel != 4) return -1;
  sdl->SDL_LockSurface(image);
  const Uint32 value =
      reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(image->pixels) + y * image->pitch)[x];
  sdl->SDL_UnlockSurface(image);
  Uint8 r = 0, g = 0, b = 0;
  sdl->SDL_GetRGB(value, image->format, &r, &g, &b);
  return long{r} << 16 | long{g} << 8 | b;
}

constexpr BackendOps kOps{ConsoleBackendKind::sdl, start, stop, metrics, createFont, deleteFont,
                          textMetrics, createWindow, showWindow, destroyWindow, setTitle,
                          setSizeLimits, isActive, windowRect, begin, end, drawText, copyArea,
                          fillArea, showCaret, hideCaret, echoOutput, messageBox,
                          releaseScriptedKey, inputEnded, pixel, clipboardText};

}  // namespace

const BackendOps& sdlBackend() { return kOps; }

bool sdlDisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace korali::platform
