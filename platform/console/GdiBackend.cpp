// The GDI console: a window of class "KaWinCrt" whose image of the text cells is kept in a
// memory bitmap of the client area's size, drawn with the console font and copied to the
// screen when drawing ends and at WM_PAINT. The window procedure turns the window's messages
// into posted console messages; the caret is the system's, which magnifiers follow.
// Another program may ask for the text of the cells with the registered message
// "KoraliScreenText", wParam its own window: the answer is a WM_COPYDATA sent to that window
// (dwData 'KSCR') with the console's screen, 25 rows of 80 code page 1252 characters. Tests
// read the real window this way, where its pixels would depend on the fonts at hand.
#include <windows.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/console/BackendOps.h"
#include "platform/console/KeyEvents.h"
#include "platform/console/VirtualKeys.h"
#include "platform/system/Text.h"
#include "platform/system/WindowsText.h"

namespace korali::platform {
namespace {

constexpr const char* kClassName = "KaWinCrt";
constexpr ULONG_PTR kScreenTextTag = 0x4B534352;  // 'KSCR'

UINT screenTextMessage = 0;

HWND window = nullptr;
HANDLE wakeEvent = nullptr;
std::thread::id mainThread;

HFONT font = nullptr;  // the console font; the stock fixed font when null
TextMetrics cell{8, 16, 0, 13, 0};

HDC image = nullptr;  // the memory DC that holds the picture of the client area
HBITMAP imageBitmap = nullptr;
HGDIOBJ firstBitmap = nullptr;
std::uint32_t* imagePixels = nullptr;  // top-down 0x00RRGGBB rows
SIZE imageSize{0, 0};

int drawingDepth = 0;
RECT dirty{};
bool focused = false;  // as last told to the console
MINMAXINFO limits{};
bool haveLimits = false;

struct Caret {
  bool shown = false;
  CaretPlace place;
} caret;

COLORREF colour(Rgb c) { return RGB(c.red, c.green, c.blue); }

HGDIOBJ currentFont() { return font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FIXED_FONT); }

// --- the image ---------------------------------------------------------------------------

void releaseImage() {
  if (!image) return;
  SelectObject(image, firstBitmap);
  DeleteObject(imageBitmap);
  DeleteDC(image);
  image = nullptr;
  imageBitmap = nullptr;
  imagePixels = nullptr;
  imageSize = SIZE{0, 0};
}

// A picture of the client area's size; what the old one held stays in its top-left part.
void fitImage() {
  RECT client{};
  GetClientRect(window, &client);
  const SIZE wanted{std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)};
  if (image && wanted.cx == imageSize.cx && wanted.cy == imageSize.cy) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = wanted.cx;
  info.bmiHeader.biHeight = -wanted.cy;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HDC screen = GetDC(window);
  HDC next = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  ReleaseDC(window, screen);
  if (!next || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    if (next) DeleteDC(next);
    return;  // the old picture goes on serving
  }
  HGDIOBJ first = SelectObject(next, bitmap);
  const RECT all{0, 0, wanted.cx, wanted.cy};
  FillRect(next, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (image) BitBlt(next, 0, 0, imageSize.cx, imageSize.cy, image, 0, 0, SRCCOPY);
  releaseImage();
  image = next;
  imageBitmap = bitmap;
  firstBitmap = first;
  imagePixels = static_cast<std::uint32_t*>(pixels);
  imageSize = wanted;
  SelectObject(image, currentFont());
  SetBkMode(image, OPAQUE);
}

// The part of the picture to the screen; the caret is hidden meanwhile, since it is drawn on
// the screen by inverting what is there.
void copyToScreen(const RECT& area) {
  if (!image || area.right <= area.left || area.bottom <= area.top) return;
  HideCaret(window);
  HDC screen = GetDC(window);
  BitBlt(screen, area.left, area.top, area.right - area.left, area.bottom - area.top, image, area.left, area.top,
         SRCCOPY);
  ReleaseDC(window, screen);
  ShowCaret(window);
}

void markDirty(const RECT& r) {
  if (IsRectEmpty(&dirty)) dirty = r;
  else UnionRect(&dirty, &dirty, &r);
}

void begin() {
  if (drawingDepth++ == 0) dirty = RECT{};
}

void end() {
  if (drawingDepth == 0 || --drawingDepth > 0) return;
  copyToScreen(dirty);
}

void drawText(int x, int y, const char* bytes, std::size_t count, Rgb text, Rgb background) {
  if (!image || count == 0) return;
  begin();
  SetTextColor(image, colour(text));
  SetBkColor(image, colour(background));
  // Every character in its cell: a width asked of the font may differ from its own advance.
  const std::vector<INT> advances(count, cell.averageCharWidth);
  const RECT area{x, y, x + static_cast<int>(count) * cell.averageCharWidth, y + cell.height};
  ExtTextOutA(image, x, y, ETO_OPAQUE | ETO_CLIPPED, &area, bytes, static_cast<UINT>(count), advances.data());
  markDirty(area);
  end();
}

void copyArea(int x, int y, int width, int height, int toX, int toY) {
  if (!image) return;
  begin();
  BitBlt(image, toX, toY, width, height, image, x, y, SRCCOPY);
  markDirty(RECT{toX, toY, toX + width, toY + height});
  end();
}

void fillArea(int x, int y, int width, int height, Rgb fill) {
  if (!image) return;
  begin();
  const RECT area{x, y, x + width, y + height};
  HBRUSH brush = CreateSolidBrush(colour(fill));
  FillRect(image, &area, brush);
  DeleteObject(brush);
  markDirty(area);
  end();
}

// --- the caret ---------------------------------------------------------------------------

void showCaret(const CaretPlace& place) {
  const bool sameShape = caret.shown && caret.place.width == place.width && caret.place.height == place.height;
  if (!sameShape) {
    if (caret.shown) DestroyCaret();
    CreateCaret(window, nullptr, std::max(place.width, 1), std::max(place.height, 1));
  }
  SetCaretPos(place.x, place.y);
  if (!sameShape) ShowCaret(window);
  caret = Caret{true, place};
}

void hideCaret() {
  if (!caret.shown) return;
  DestroyCaret();
  caret.shown = false;
}

// --- the window procedure ------------------------------------------------------------------

void post(std::uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0) {
  postMessage(Message{currentWindow(), message, wParam, lParam});
}

void gainFocus() {
  if (!focused) post(kWmSetFocus);
  focused = true;
}

// A character of a window of the ANSI code page, as the console's code page 1252 byte.
WPARAM consoleCharacter(WPARAM ansi) {
  const std::string one = ansiToCp1252(std::string(1, static_cast<char>(ansi & 0xFF)));
  return one.size() == 1 ? static_cast<unsigned char>(one[0]) : '?';
}

void mouseButton(std::uint8_t key, std::uint32_t message, bool down) {
  setAsyncKeyDown(key, down);
  if (!down) return;
  // The console must see the focus first, with the button down, to leave alone the click
  // that activated the window.
  gainFocus();
  postMouseButton(currentWindow(), message);
}

void paint() {
  PAINTSTRUCT ps{};
  BeginPaint(window, &ps);
  if (image) BitBlt(ps.hdc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                    ps.rcPaint.bottom - ps.rcPaint.top, image, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
  EndPaint(window, &ps);
}

// Sent, not posted: the text must stay put until the asker has copied it. A hung asker does
// not hold the console for long.
LRESULT sendScreenText(HWND asker) {
  const std::string_view text = screenText();
  if (text.empty() || !IsWindow(asker)) return 0;
  COPYDATASTRUCT data{kScreenTextTag, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
  DWORD_PTR answer = 0;
  return SendMessageTimeoutA(asker, WM_COPYDATA, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&data),
                             SMTO_ABORTIFHUNG, 2000, &answer) != 0;
}

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd != window) return DefWindowProcA(hwnd, message, wParam, lParam);
  if (message == screenTextMessage && message != 0) return sendScreenText(reinterpret_cast<HWND>(wParam));
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // The same numbers as the console's; F10 and Alt open no menu, Alt+F4 is the console's.
      post(message, wParam & 0xFF, lParam);
      return 0;
    case WM_CHAR:
    case WM_SYSCHAR: post(message, consoleCharacter(wParam), lParam); return 0;
    case WM_SETFOCUS: gainFocus(); return 0;
    case WM_KILLFOCUS:
      if (focused) post(kWmKillFocus);
      focused = false;
      return 0;
    case WM_CLOSE: post(kWmClose); return 0;  // the console decides; DefWindowProc would destroy
    case WM_PAINT: paint(); return 0;
    case WM_ERASEBKGND: return 1;  // the picture covers the whole client area
    case WM_SIZE:
      fitImage();
      post(kWmGetMinMaxInfo);
      invalidateAndPostPaint();
      return 0;
    case WM_GETMINMAXINFO:
      if (haveLimits) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = limits.ptMinTrackSize;
        info->ptMaxTrackSize = limits.ptMaxTrackSize;
      }
      return 0;
    case WM_LBUTTONDOWN: mouseButton(kVkLButton, kWmLButtonDown, true); return 0;
    case WM_RBUTTONDOWN: mouseButton(kVkRButton, kWmRButtonDown, true); return 0;
    case WM_MBUTTONDOWN: mouseButton(kVkMButton, kWmMButtonDown, true); return 0;
    case WM_LBUTTONUP: mouseButton(kVkLButton, 0, false); return 0;
    case WM_RBUTTONUP: mouseButton(kVkRButton, 0, false); return 0;
    case WM_MBUTTONUP: mouseButton(kVkMButton, 0, false); return 0;
    case WM_MOUSEWHEEL: {
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      if (delta != 0) postMouseWheel(currentWindow(), delta > 0 ? 120 : -120);
      return 0;
    }
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// --- the event source ----------------------------------------------------------------------

void poll() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      postQuitMessage(static_cast<int>(m.wParam));
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

void wait(int timeoutMs) {
  MsgWaitForMultipleObjectsEx(1, &wakeEvent, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs), QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
}

void wake() {
  // A post on the main thread is seen before the main thread waits.
  if (std::this_thread::get_id() != mainThread) SetEvent(wakeEvent);
}

constexpr EventSource kEvents{poll, wait, wake};

// --- the backend ---------------------------------------------------------------------------

// A session without a desktop (a service, Wine without a display) refuses every window; the
// console would then retry for ever, so the backend does not start there.
bool canOpenWindows() {
  HWND probe = CreateWindowExA(0, kClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  if (!probe) return false;
  DestroyWindow(probe);
  return true;
}

bool start() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  screenTextMessage = RegisterWindowMessageA("KoraliScreenText");
  if (!canOpenWindows()) return false;
  if (!wakeEvent) wakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!wakeEvent) return false;
  mainThread = std::this_thread::get_id();
  setEventSource(&kEvents);
  return true;
}

void destroyWindow() {
  hideCaret();
  releaseImage();
  if (window) DestroyWindow(window);
  window = nullptr;
  haveLimits = false;
}

void deleteFont() {
  if (!font) return;
  DeleteObject(font);
  font = nullptr;
  if (image) SelectObject(image, currentFont());
}

void stop() {
  setEventSource(nullptr);
  destroyWindow();
  deleteFont();
}

SystemMetrics metrics() {
  SystemMetrics m;
  m.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  m.screenHeight = GetSystemMetrics(SM_CYSCREEN);
  RECT work{0, 0, m.screenWidth, m.screenHeight};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  m.workWidth = work.right - work.left;
  m.workHeight = work.bottom - work.top;
  m.frameWidth = GetSystemMetrics(SM_CXFRAME);
  m.frameHeight = GetSystemMetrics(SM_CYFRAME);
  m.captionHeight = GetSystemMetrics(SM_CYCAPTION);
  return m;
}

TextMetrics measure() {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, currentFont());
  TEXTMETRICA tm{};
  GetTextMetricsA(screen, &tm);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return TextMetrics{tm.tmAveCharWidth, tm.tmHeight, tm.tmExternalLeading, tm.tmAscent, tm.tmOverhang};
}

bool createFont(const FontRequest& request) {
  deleteFont();
  font = CreateFontA(request.height, request.width, 0, 0, request.weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     request.face.empty() ? nullptr : cp1252ToAnsi(request.face).c_str());
  cell = measure();
  if (image) SelectObject(image, currentFont());
  return font != nullptr;
}

TextMetrics textMetrics() { return cell; }

bool createWindow(std::string_view title, int width, int height) {
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // Centred in the work area and never beyond it, so that no column starts off the screen.
  const int w = std::clamp(width, 1, static_cast<int>(std::max<LONG>(work.right - work.left, 1)));
  const int h = std::clamp(height, 1, static_cast<int>(std::max<LONG>(work.bottom - work.top, 1)));
  window = CreateWindowExA(0, kClassName, cp1252ToAnsi(title).c_str(), WS_OVERLAPPEDWINDOW,
                           work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2, w,
                           h, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) return false;
  focused = false;
  fitImage();
  return image != nullptr;
}

void showWindow(bool maximized) {
  ShowWindow(window, maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  SetForegroundWindow(window);
  UpdateWindow(window);
}

void setTitle(std::string_view title) { SetWindowTextA(window, cp1252ToAnsi(title).c_str()); }

void setSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
  limits.ptMinTrackSize = POINT{std::max(minWidth, 1), std::max(minHeight, 1)};
  limits.ptMaxTrackSize = POINT{std::max(maxWidth, minWidth), std::max(maxHeight, minHeight)};
  haveLimits = true;
}

bool isActive() { return GetForegroundWindow() == window; }

PixelRect windowRect() {
  RECT r{};
  GetWindowRect(window, &r);
  return PixelRect{r.left, r.top, r.right, r.bottom};
}

void echoOutput(const char*, std::size_t) {}

void messageBox(std::string_view text, std::string_view caption) {
  MessageBoxA(window, cp1252ToAnsi(text).c_str(), cp1252ToAnsi(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

bool releaseScriptedKey() { return false; }
bool inputEnded() { return false; }

long pixel(int x, int y) {
  if (!imagePixels || x < 0 || y < 0 || x >= imageSize.cx || y >= imageSize.cy) return -1;
  GdiFlush();  // drawing may still be queued
  return static_cast<long>(imagePixels[static_cast<std::size_t>(y) * imageSize.cx + x] & 0xFFFFFF);
}

constexpr BackendOps kOps{ConsoleBackendKind::gdi, start, stop, metrics, createFont, deleteFont,
                          textMetrics, createWindow, showWindow, destroyWindow, setTitle,
                          setSizeLimits, isActive, windowRect, begin, end, drawText, copyArea,
                          fillArea, showCaret, hideCaret, echoOutput, messageBox,
                          releaseScriptedKey, inputEnded, pixel, nullptr};

}  // namespace

const BackendOps& gdiBackend() { return kOps; }

}  // namespace korali::platform
