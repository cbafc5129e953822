#include "platform/brlapi/BrailleDisplay.h"

#include <brlapi.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <string>

#include "platform/system/Text.h"
#ifdef _WIN32
#include "platform/system/WindowsText.h"
#endif

namespace korali::platform {
namespace {

// What brlapi_openConnection gives when no BRLTTY answers: -1 as the descriptor of the system.
bool noConnection(brlapi_fileDescriptor descriptor) {
#ifdef _WIN32
  return descriptor == INVALID_HANDLE_VALUE;
#else
  return descriptor < 0;
#endif
}

bool connected = false;  // a connection is open
bool failed = false;     // BRLTTY reported an error on it: close it at the next call
unsigned int width = 0;  // cells of the display
std::string line;        // what is shown, code page 1252
std::size_t offset = 0;  // the first character in the display's window

// The default handler aborts the program; a braille server must outlive its BRLTTY.
void BRLAPI_STDCALL onException(int, brlapi_packetType_t, const void*, size_t) { failed = true; }

// The handler runs inside BrlAPI, where closing is not allowed; the close happens here.
bool usable() {
  if (failed) closeBrailleDisplay();
  return connected;
}

// Windows' BrlAPI reads narrow text in the C library's locale, which cannot be UTF-8 there:
// the text goes as UTF-16.
int writeWindow(std::string_view window) {
#ifdef _WIN32
  return brlapi_writeWText(BRLAPI_CURSOR_OFF, cp1252ToWide(window).c_str());
#else
  return brlapi_writeText(BRLAPI_CURSOR_OFF, cp1252ToUtf8(window).c_str());
#endif
}

bool draw() {
  if (writeWindow(std::string_view(line).substr(std::min(offset, line.size()), width)) < 0) closeBrailleDisplay();
  return usable();
}

// The window position after a panning command; the same position for other keys.
std::size_t panned(brlapi_keyCode_t command) {
  const std::size_t last = line.size() > width ? (line.size() - 1) / width * width : 0;
  switch (command) {
    case BRLAPI_KEY_CMD_FWINRT:
    case BRLAPI_KEY_CMD_FWINRTSKIP:
      return std::min(offset + width, last);
    case BRLAPI_KEY_CMD_FWINLT:
    case BRLAPI_KEY_CMD_FWINLTSKIP:
      return offset > width ? offset - width : 0;
    case BRLAPI_KEY_CMD_LNBEG:
    case BRLAPI_KEY_CMD_TOP:
    case BRLAPI_KEY_CMD_HOME:
      return 0;
    case BRLAPI_KEY_CMD_LNEND:
      return last;
    default:
      return offset;
  }
}

}  // namespace

bool openBrailleDisplay() {
  if (usable()) return true;
#ifndef _WIN32
  std::signal(SIGPIPE, SIG_IGN);         // a BRLTTY that stops must not end the server
  std::setlocale(LC_CTYPE, "C.UTF-8");  // brlapi_writeText takes the locale's encoding
#endif
  brlapi_setExceptionHandler(onException);
  if (noConnection(brlapi_openConnection(nullptr, nullptr))) return false;
  unsigned int rows = 0;
  if (brlapi_enterTtyModeWithPath(nullptr, 0, nullptr) < 0 || brlapi_getDisplaySize(&width, &rows) < 0 ||
      width == 0) {
    brlapi_closeConnection();
    return false;
  }
  connected = true;
  return true;
}

bool brailleDisplayOpen() { return usable(); }

void closeBrailleDisplay() {
  if (connected) brlapi_closeConnection();
  connected = false;
  failed = false;
}

bool showOnBrailleDisplay(std::string_view text) {
  if (!usable()) return false;
  line.assign(text);
  offset = 0;
  return draw();
}

bool handleBrailleKeys() {
  brlapi_keyCode_t code = 0;
  int got = 0;
  while (usable() && (got = brlapi_readKey(0, &code)) > 0) {
    if ((code & BRLAPI_KEY_TYPE_MASK) != BRLAPI_KEY_TYPE_CMD) continue;
    const std::size_t next = panned(code & BRLAPI_KEY_CODE_MASK);
    if (next == offset) continue;
    offset = next;
    draw();
  }
  if (connected && got < 0) closeBrailleDisplay();
  return usable();
}

}  // namespace korali::platform
