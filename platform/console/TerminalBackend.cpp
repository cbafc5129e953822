// The terminal console (ncurses): one character cell is one pixel, colours are the nearest
// the terminal has, keys are decoded by ncurses (function keys, arrows, modified keys that
// the terminal reports, Alt as ESC + key, xterm mouse reports). A terminal reports no key
// releases, so every key is posted as a whole press.
// ncurses is loaded when the terminal is chosen. Every call goes through its table, as a
// function of the library, also those it offers as macros of stdscr.
#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <thread>

#include "platform/console/BackendOps.h"
#include "platform/console/HeadlessInput.h"
#include "platform/system/Library.h"
#include "platform/system/Text.h"

// Drives a text window on a terminal through ncurses and exposes it as a table of function
// pointers. Starting loads the library, makes the wake pipe and the screen, and registers an event
// source; creating the window then takes the terminal over. Input flows from the event source's
// wait and poll through the key decoding into posted messages. Drawing goes the other way: cells
// are written into stdscr between begin and end, and the outermost end puts them on the terminal.
// All state is global to the file, so there is one screen and one window at a time.
#define KORALI_CURSES_ENTRIES(X)                                                                   \
  X(newterm) X(set_term) X(delscreen) X(endwin) X(cbreak) X(noecho) X(nonl) X(keypad) X(nodelay)   \
  X(set_escdelay) X(mousemask) X(mouseinterval) X(getmouse) X(has_colors) X(start_color)          \
  X(init_pair) X(curs_set) X(clear) X(erase) X(refresh) X(wrefresh) X(touchwin) X(move)           \
  X(mvadd_wch) X(mvin_wch) X(setcchar) X(get_wch) X(wget_wch) X(keyname) X(newwin) X(delwin)      \
  X(box) X(mvwaddstr) X(mvwaddnstr) X(tigetstr) X(tigetflag) X(tparm) X(putp)                     \
  /* variables: */ X(stdscr) X(COLS) X(LINES) X(COLORS) X(COLOR_PAIRS)

namespace korali::platform {
namespace {

// The same entry list makes the slots here and the bindings in loadCurses, so the two cannot drift
// apart. Slots for variables hold their addresses, hence *curses.COLS.
struct CursesLibrary {
  KORALI_CURSES_ENTRIES(KORALI_LIBRARY_SLOT)
};
CursesLibrary curses;

// The terminal-information half of ncurses comes with it, and its names are found through it.
bool loadCurses(CursesLibrary& table) {
  return KORALI_BIND_LIBRARY(KORALI_CURSES_ENTRIES, loadSystemLibrary("libncursesw.so.6"), table);
}

SCREEN* screen = nullptr;
bool windowOpen = false;
// The read end is watched by wait; the write end is used by the signal handler and by wake. Both
// are non-blocking, so a full pipe cannot stall a writer.
int wakePipe[2] = {-1, -1};
std::atomic<bool> quitSignal{false};
// Set when standard input reports a hang-up or an error; inputEnded passes it on and the message
// box gives up on it.
bool hungUp = false;
std::thread::id mainThread;
// Pair numbers already set up, keyed by the palette indices of text and background. RGB colours
// that fall on the same indices share a pair.
std::map<std::pair<short, short>, short> pairs;
// Pair 0 is the terminal's default colours, so numbering starts at 1.
short nextPair = 1;
bool caretVisible = false;
// In window rows and columns, before viewTop is taken off.
int caretColumn = 0, caretRow = 0;
int drawingDepth = 0;

// --- colours -------------------------------------------------------------------------------

// The 16 colours of a terminal as xterm shows them.
constexpr std::array<Rgb, 16> kTerminalColours{{
    {0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},   {0, 0, 238},     {205, 0, 205},
    {0, 205, 205},   {229, 229, 229}, {127, 127, 127}, {255, 0, 0}, {0, 255, 0},     {255, 255, 0},
    {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

// Squared distance is enough for comparing. Its largest value, 3 * 255 * 255 = 195075, fits an
// int.
int distance(Rgb a, Rgb b) {
  const int r = a.red - b.red, g = a.green - b.green, bl = a.blue - b.blue;
  return r * r + g * g + bl * bl;
}

// The xterm 256-colour palette: 16 base colours, a 6x6x6 cube from 16 to 231, then 24 greys. Index
// 208 gives i = 192, so the steps are 5, 2 and 0 and the colour is (255, 135, 0).
Rgb cubeColour(int index) {
  if (index < 16) return kTerminalColours[static_cast<std::size_t>(index)];
  if (index >= 232) {
    const auto level = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return Rgb{level, level, level};
  }
  const int i = index - 16;
  const auto step = [](int v) { return static_cast<std::uint8_t>(v == 0 ? 0 : 55 + 40 * v); };
  return Rgb{step(i / 36), step(i / 6 % 6), step(i % 6)};
}

// On a tie the lowest index wins: pure red gives 9, not the equal cube entry 196. With 8 colours
// the bright half is not searched, and pure red gives 1.
short nearestColour(Rgb colour) {
  const int count = *curses.COLORS >= 256 ? 256 : (*curses.COLORS >= 16 ? 16 : 8);
  int best = 0;
  for (int i = 1; i < count; ++i) {
    if (distance(cubeColour(i), colour) < distance(cubeColour(best), colour)) best = i;
  }
  return static_cast<short>(best);
}

short pairFor(Rgb text, Rgb background) {
  if (!curses.has_colors()) return 0;
  const std::pair<short, short> key{nearestColour(text), nearestColour(background)};
  if (auto found = pairs.find(key); found != pairs.end()) return found->second;
  // Valid numbers end at COLOR_PAIRS - 1. Once they are used up, new combinations are drawn in the
  // default pair while those already stored keep theirs.
  if (nextPair >= *curses.COLOR_PAIRS) return 0;
  curses.init_pair(nextPair, key.first, key.second);
  pairs.emplace(key, nextPair);
  return nextPair++;
}

// Turns one code page 1252 byte into the one character that fills its cell. Control bytes become
// '?', since a tab or newline would move the cursor instead of filling a cell. The decoding uses
// the UTF-8 character type that start sets.
wchar_t wideCharacter(unsigned char byte) {
  if (byte < 32 || byte == 127) return L'?';
  const std::string utf8 = cp1252ToUtf8(std::string(1, static_cast<char>(byte)));
  wchar_t wide = L'?';
  std::mbstate_t state{};
  // One call must consume the whole sequence, so the byte yields exactly one character. U+0080 to
  // U+009F are control characters with no glyph.
  if (std::mbrtowc(&wide, utf8.data(), utf8.size(), &state) != utf8.size() || (wide >= 0x80 && wide < 0xA0)) {
    return L'?';
  }
  return wide;
}

// --- signals and waking --------------------------------------------------------------------

void onSignal(int) {
  quitSignal.store(true);
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
}

// Ends when the empty non-blocking pipe makes read fail. Bytes left behind would make every later
// wait return at once.
void drainWakePipe() {
  char bytes[64];
  while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

// --- keys ----------------------------------------------------------------------------------

std::string modifierPrefix(int modifiers) {  // xterm's: 1 Shift, 2 Alt, 4 Ctrl
  // The mask combines bits: 5 gives "Ctrl+Shift+", 0 an empty prefix.
  std::string prefix;
  if (modifiers & 4) prefix += "Ctrl+";
  if (modifiers & 2) prefix += "Alt+";
  if (modifiers & 1) prefix += "Shift+";
  return prefix;
}

std::string functionKeyName(int n) {
  // ncurses numbers modified function keys on: 13-24 Shift, 25-36 Ctrl, 37-48 Ctrl+Shift,
  // 49-60 Alt, 61-63 Alt+Shift.
  static constexpr int kModifiers[] = {0, 1, 4, 5, 2, 3};
  // n = 29 gives group 2, which is Ctrl, and 28 % 12 + 1 = 5, so "Ctrl+F5".
  const int group = (n - 1) / 12;
  if (group >= 6) return "";
  return modifierPrefix(kModifiers[group]) + "F" + std::to_string((n - 1) % 12 + 1);
}

// Modified editing keys that terminfo names with a suffix, such as kIC5 for Ctrl+Insert.
std::string extendedKeyName(int code) {
  // ncurses hands out these codes at run time, so only the name tells which key it is.
  const char* name = curses.keyname(code);
  if (!name) return "";
  static constexpr std::pair<const char*, const char*> kBases[] = {
      {"kUP", "Up"},   {"kDN", "Down"}, {"kLFT", "Left"}, {"kRIT", "Right"}, {"kHOM", "Home"},
      {"kEND", "End"}, {"kIC", "Insert"}, {"kDC", "Delete"}, {"kNXT", "PgDn"}, {"kPRV", "PgUp"},
  };
  const std::string text(name);
  for (auto [base, key] : kBases) {
    const std::size_t length = std::strlen(base);
    // The digit is xterm's modifier mask plus one: kIC5 gives 4, Ctrl, and kLFT3 gives 2, Alt. The
    // length test comes first, so text[length] exists when it is read.
    if (text.size() == length + 1 && text.compare(0, length, base) == 0 && text[length] >= '2' && text[length] <= '8') {
      return modifierPrefix(text[length] - '1') + key;
    }
  }
  return "";
}

// Gives the name that namedInput looks up, or an empty string for a key with no counterpart here.
std::string keyCodeName(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(63)) return functionKeyName(code - KEY_F(0));
  switch (code) {
    case KEY_UP: return "Up";
    case KEY_DOWN: return "Down";
    case KEY_LEFT: return "Left";
    case KEY_RIGHT: return "Right";
    case KEY_HOME: return "Home";
    case KEY_END: return "End";
    case KEY_PPAGE: return "PgUp";
    case KEY_NPAGE: return "PgDn";
    case KEY_IC: return "Insert";
    case KEY_DC: return "Delete";
    // ncurses has no shifted Up or Down code; terminals report these keys as scroll-reverse and
    // scroll-forward.
    case KEY_SR: return "Shift+Up";
    case KEY_SF: return "Shift+Down";
    case KEY_SLEFT: return "Shift+Left";
    case KEY_SRIGHT: return "Shift+Right";
    case KEY_SHOME: return "Shift+Home";
    case KEY_SEND: return "Shift+End";
    case KEY_SIC: return "Shift+Insert";
    case KEY_SDC: return "Shift+Delete";
    case KEY_SPREVIOUS: return "Shift+PgUp";
    case KEY_SNEXT: return "Shift+PgDn";
    case KEY_BTAB: return "Shift+Tab";
    case KEY_ENTER: return "Enter";
    case KEY_BACKSPACE: return "Backspace";
    default: return code > KEY_MAX ? extendedKeyName(code) : "";
  }
}

// Empty names and names that namedInput does not know post nothing, so callers need not check
// first.
void postNamed(const std::string& name) {
  if (name.empty()) return;
  if (auto input = namedInput(name)) postScriptedInput(currentWindow(), *input);
}

// Takes the event that KEY_MOUSE announced off ncurses' queue. Only presses are looked at, and the
// position is not passed on. Wheel up arrives as button 4, wheel down as button 5.
void postMouse() {
  MEVENT event{};
  if (curses.getmouse(&event) != OK) return;
  const WindowHandle window = currentWindow();
  if (event.bstate & BUTTON1_PRESSED) postMouseButton(window, kWmLButtonDown);
  if (event.bstate & BUTTON2_PRESSED) postMouseButton(window, kWmMButtonDown);
  if (event.bstate & BUTTON3_PRESSED) postMouseButton(window, kWmRButtonDown);
  if (event.bstate & BUTTON4_PRESSED) postMouseWheel(window, 120);
  if (event.bstate & BUTTON5_PRESSED) postMouseWheel(window, -120);
}

// Goes from wide character to UTF-8 to code page 1252, then posts byte by byte. With Alt, ASCII
// letters and digits become named keys such as "Alt+x"; other characters are typed as if Alt were
// not held.
void postCharacter(wint_t wide, bool alt) {
  char utf8[MB_LEN_MAX] = {};
  std::mbstate_t state{};
  const std::size_t length = std::wcrtomb(utf8, static_cast<wchar_t>(wide), &state);
  if (length == static_cast<std::size_t>(-1)) return;
  const std::string text = utf8ToCp1252(std::string_view(utf8, length));
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (alt && std::isalnum(byte) && byte < 128) postNamed(std::string("Alt+") + c);
    else postScriptedInput(currentWindow(), typedInput(c));
  }
}

void postControl(int c, bool alt) {
  const std::string prefix = alt ? "Alt+" : "";
  switch (c) {
    case 13: postNamed(prefix + "Enter"); return;
    case 10: postNamed(prefix + "Ctrl+Enter"); return;  // Ctrl+J, what Ctrl+Enter sends
    case 9: postNamed(prefix + "Tab"); return;
    case 127: postNamed(prefix + "Backspace"); return;
    case 8: postNamed(prefix + "Ctrl+Backspace"); return;  // xterm's Ctrl+Backspace
    case 27: postNamed(prefix + "Esc"); return;
    default: break;
  }
  // Code 3 becomes "Ctrl+C". The codes handled above never get here; 0 and 28 to 31 post nothing.
  if (c >= 1 && c <= 26) postNamed(prefix + "Ctrl+" + static_cast<char>('A' + c - 1));
}

// Reads until get_wch has nothing more, which relies on the nodelay set in createWindow. An ESC is
// held back for one round to see whether a key follows: ESC then x is Alt+x, and ESC twice is
// Alt+Esc.
void readKeys() {
  bool alt = false;  // an ESC that another key followed at once
  for (;;) {
    wint_t wide = 0;
    const int kind = curses.get_wch(&wide);
    if (kind == ERR) break;
    if (kind == KEY_CODE_YES) {
      if (wide == KEY_RESIZE) invalidateAndPostPaint();
      else if (wide == KEY_MOUSE) postMouse();
      else postNamed((alt ? "Alt+" : "") + keyCodeName(static_cast<int>(wide)));
      alt = false;
      continue;
    }
    if (wide == 27 && !alt) {
      alt = true;  // Alt with the next key, unless none follows
      continue;
    }
    if (wide < 32 || wide == 127) postControl(static_cast<int>(wide), alt);
    else postCharacter(wide, alt);
    alt = false;
  }
  // Nothing followed the ESC, so it was the key itself.
  if (alt) postNamed("Esc");
}

void poll() {
  if (!screen) return;
  // exchange clears the flag as it reads it, so the same signal is not posted again on the next
  // round.
  if (quitSignal.exchange(false)) postQuitMessage(0);
  readKeys();
}

// Sleeps until a key, a wake byte or the timeout. A signal makes ::poll fail and skips the block,
// which also lets a resize through to readKeys; a byte the handler wrote stays in the pipe and
// ends the next wait.
void wait(int timeoutMs) {
  pollfd fds[2] = {{0, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
  if (::poll(fds, 2, timeoutMs) > 0) {
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp = true;
    if (fds[1].revents & POLLIN) drainWakePipe();
  }
}

void wake() {
  // The main thread cannot be asleep in wait while it is making this call, so only other threads
  // need the byte.
  if (std::this_thread::get_id() == mainThread) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
}

constexpr EventSource kEvents{poll, wait, wake};

// --- standard error --------------------------------------------------------------------------

// Messages of libraries (the sound system's, for one) would scribble over the screen; while
// the window is open they are kept in a file and shown once the terminal is given back.
int savedStandardError = -1;
// Open exactly while savedStandardError holds a descriptor; both are set and cleared together.
std::FILE* heldMessages = nullptr;

void holdStandardError() {
  // Does nothing when already holding, or when standard error is redirected and cannot disturb the
  // screen.
  if (savedStandardError >= 0 || !isatty(2)) return;
  heldMessages = std::tmpfile();
  if (!heldMessages) return;
  // Text buffered before this point still goes to the terminal, not into the file.
  std::fflush(stderr);
  savedStandardError = ::dup(2);
  if (savedStandardError < 0 || ::dup2(::fileno(heldMessages), 2) < 0) {
    if (savedStandardError >= 0) ::close(savedStandardError);
    savedStandardError = -1;
    std::fclose(heldMessages);
    heldMessages = nullptr;
  }
}

void releaseStandardError() {
  if (savedStandardError < 0) return;
  std::fflush(stderr);
  ::dup2(savedStandardError, 2);
  ::close(savedStandardError);
  savedStandardError = -1;
  // The duplicated descriptor shares its file offset with heldMessages, so after the writes it
  // stands at the end.
  std::rewind(heldMessages);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, heldMessages)) > 0;) {
    [[maybe_unused]] const ssize_t written = ::write(2, buffer, n);
  }
  std::fclose(heldMessages);
  heldMessages = nullptr;
}

// --- the backend ---------------------------------------------------------------------------

bool start() {
  if (!isatty(0) || !isatty(1) || !loadCurses(curses)) return false;
  // Only the character type: numbers and messages keep the "C" rules everywhere else.
  if (!std::setlocale(LC_CTYPE, "") || std::strstr(std::setlocale(LC_CTYPE, nullptr), "UTF") == nullptr) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  // Unlike initscr, which ends the program on failure, newterm returns null, so start can report
  // it.
  screen = curses.newterm(nullptr, stdout, stdin);
  if (!screen) {
    ::close(wakePipe[0]);
    ::close(wakePipe[1]);
    return false;
  }
  curses.endwin();  // the terminal is taken over when the window is created
  mainThread = std::this_thread::get_id();
  // Installed once the pipe exists, since the handler writes to it, and after newterm, whose own
  // SIGINT and SIGTERM handlers these replace.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGHUP, onSignal);
  setEventSource(&kEvents);
  return true;
}

void destroyWindow() {
  if (!windowOpen) return;
  // Cleared first, so drawing calls from here on return early. Held messages are released after
  // endwin so that they land on the normal screen.
  windowOpen = false;
  caretVisible = false;
  curses.endwin();
  releaseStandardError();
}

void stop() {
  // Detached first, so the event loop no longer calls into a screen that is about to be deleted.
  setEventSource(nullptr);
  destroyWindow();
  if (screen) curses.delscreen(screen);
  screen = nullptr;
  ::close(wakePipe[0]);
  ::close(wakePipe[1]);
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
  // Pair numbers belong to the deleted screen; a new one starts with none set up.
  pairs.clear();
  nextPair = 1;
}

// Sizes are in cells and read afresh on each call, so they follow a resize.
SystemMetrics metrics() {
  SystemMetrics m;
  m.screenWidth = m.workWidth = *curses.COLS;
  m.screenHeight = m.workHeight = *curses.LINES;
  return m;
}

bool createFont(const FontRequest&) { return true; }  // the terminal's own font
void deleteFont() {}
TextMetrics textMetrics() { return TextMetrics{1, 1, 0, 0, 0}; }

// A terminal of fewer than 25 lines shows the rows from viewTop on: the view follows the
// rows being written, so new lines and the echo of typed text stay in sight.
int viewTop = 0;

bool createWindow(std::string_view, int, int) {
  viewTop = 0;
  curses.set_term(screen);
  holdStandardError();
  curses.refresh();  // back from endwin
  curses.cbreak();
  curses.noecho();
  curses.nonl();
  curses.keypad(*curses.stdscr, TRUE);
  // Makes get_wch return ERR when no key is waiting; without it readKeys would block the event
  // loop.
  curses.nodelay(*curses.stdscr, TRUE);
  // How long, in milliseconds, ncurses waits after an ESC for the rest of a key sequence. Its
  // default of a full second would make the Esc key sluggish.
  curses.set_escdelay(25);
  curses.mousemask(BUTTON1_PRESSED | BUTTON2_PRESSED | BUTTON3_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
  // No waiting to combine press and release into a click: presses are reported at once.
  curses.mouseinterval(0);
  if (curses.has_colors()) curses.start_color();
  curses.curs_set(0);
  curses.clear();
  windowOpen = true;
  // The terminal has the keyboard from the start.
  postMessage(Message{currentWindow(), kWmSetFocus, 0, 0});
  invalidateAndPostPaint();
  return true;
}

void showWindow(bool) {}

// Uses the terminal's status line where terminfo describes one, otherwise the xterm title sequence
// for terminals known by name. Other terminals get no title, so no stray characters appear.
void setTitle(std::string_view title) {
  if (!windowOpen) return;
  const std::string text = cp1252ToUtf8(title);
  const char* term = std::getenv("TERM");
  const std::string name = term ? term : "";
  char* toStatus = curses.tigetstr("tsl");
  char* fromStatus = curses.tigetstr("fsl");
  // tigetstr returns null for a missing capability and -1 for one that is not a string, so both
  // are ruled out.
  if (curses.tigetflag("hs") > 0 && toStatus && toStatus != reinterpret_cast<char*>(-1) && fromStatus && fromStatus != reinterpret_cast<char*>(-1)) {
    curses.putp(curses.tparm(toStatus, 0));
    curses.putp(text.c_str());
    curses.putp(fromStatus);
  } else if (name.starts_with("xterm") || name.starts_with("tmux") || name.starts_with("screen") ||
             name.starts_with("rxvt") || name.starts_with("alacritty") || name.starts_with("foot")) {
    curses.putp(("\033]2;" + text + "\007").c_str());
  }
  std::fflush(stdout);
}

void setSizeLimits(int, int, int, int) {}  // a terminal's size is its user's
bool isActive() { return windowOpen; }

// Calls nest: a drawing function inside an outer begin and end does not refresh, which shows the
// whole group at once.
void begin() { ++drawingDepth; }

void end() {
  if (drawingDepth == 0 || --drawingDepth > 0 || !windowOpen) return;
  // Drawing has moved the curses cursor, so the caret's place is set last, right before the
  // refresh. Row 30 with viewTop 10 goes to screen row 20; places outside the screen are pulled to
  // its edge.
  if (caretVisible) {
    curses.move(std::clamp(caretRow - viewTop, 0, *curses.LINES - 1), std::min(caretColumn, *curses.COLS - 1));
    curses.curs_set(1);
  } else {
    curses.curs_set(0);
  }
  curses.refresh();
}

// The rows down to the bottom of the view: a repaint then also draws the rows the view has
// followed, where a scroll leaves a blank row in place of a stale copy of the one above.
PixelRect windowRect() { return PixelRect{0, 0, *curses.COLS, viewTop + *curses.LINES}; }

// The view moves down only. With 24 lines and viewTop 0, row 30 gives viewTop 7 and lands on
// screen row 23. Every row then stands in a new place, so the screen is erased and a repaint
// posted.
void followRow(int y) {
  if (y - viewTop < *curses.LINES) return;
  viewTop = y - *curses.LINES + 1;
  curses.erase();
  invalidateAndPostPaint();
}

// Takes window coordinates and clips cell by cell, so text or areas partly outside the view can be
// passed as they are.
void putCell(int x, int y, const cchar_t& cell) {
  y -= viewTop;
  if (x >= 0 && y >= 0 && x < *curses.COLS && y < *curses.LINES) curses.mvadd_wch(y, x, &cell);
}

void drawText(int x, int y, const char* bytes, std::size_t count, Rgb text, Rgb background) {
  if (!windowOpen) return;
  // Has to come before any cell is written, since putCell subtracts viewTop.
  followRow(y);
  begin();
  const short pair = pairFor(text, background);
  for (std::size_t i = 0; i < count; ++i) {
    const wchar_t wide[2] = {wideCharacter(static_cast<unsigned char>(bytes[i])), L'\0'};
    cchar_t cell;
    curses.setcchar(&cell, wide, A_NORMAL, pair, nullptr);
    putCell(x + static_cast<int>(i), y, cell);
  }
  end();
}

// Reads cells back from stdscr. When the target lies below or to the right, rows or columns run
// backwards, so overlapping cells are read before they are overwritten, as memmove does. A source
// cell outside the screen leaves its target unchanged.
void copyArea(int x, int y, int width, int height, int toX, int toY) {
  if (!windowOpen) return;
  begin();
  for (int i = 0; i < height; ++i) {
    const int r = toY <= y ? i : height - 1 - i;
    for (int j = 0; j < width; ++j) {
      const int c = toX <= x ? j : width - 1 - j;
      cchar_t cell;
      if (curses.mvin_wch(y + r - viewTop, x + c, &cell) == OK) putCell(toX + c, toY + r, cell);
    }
  }
  end();
}

void fillArea(int x, int y, int width, int height, Rgb colour) {
  if (!windowOpen) return;
  begin();
  const wchar_t blank[2] = {L' ', L'\0'};
  cchar_t cell;
  // Both halves of the pair are the same colour, so the blank shows as a solid cell.
  curses.setcchar(&cell, blank, A_NORMAL, pairFor(colour, colour), nullptr);
  for (int r = y; r < y + height; ++r) {
    for (int c = x; c < x + width; ++c) putCell(c, r, cell);
  }
  end();
}

void showCaret(const CaretPlace& place) {
  caretColumn = place.column;
  caretRow = place.row;
  caretVisible = true;
  // An empty pair lets end place the caret and refresh; inside an outer begin, that is left to the
  // outer end.
  begin();
  end();
}

void hideCaret() {
  caretVisible = false;
  begin();
  end();
}

void echoOutput(const char*, std::size_t) {}

// A box over the screen with the text, until Enter, Space or Escape.
void messageBox(std::string_view text, std::string_view caption) {
  if (!windowOpen) {
    headlessBackend().messageBox(text, caption);
    return;
  }
  const std::string body = cp1252ToUtf8(text);
  const std::string title = cp1252ToUtf8(caption);
  // Four columns go to the borders and a space on each side. A 100-character text with a shorter
  // caption on 80 columns gives width 80, inner 76 and, rounded up, 2 lines. Lengths are taken
  // before the UTF-8 conversion, so one byte counts as one column.
  const int width = std::max(12, std::min(*curses.COLS, static_cast<int>(std::max(text.size(), caption.size())) + 4));
  const int inner = std::max(1, width - 4);
  const int lines = std::max(1, static_cast<int>((text.size() + static_cast<std::size_t>(inner) - 1) / static_cast<std::size_t>(inner)));
  const int height = std::min(*curses.LINES, lines + 4);
  WINDOW* box = curses.newwin(height, width, std::max(0, (*curses.LINES - height) / 2), std::max(0, (*curses.COLS - width) / 2));
  if (!box) return;
  curses.box(box, 0, 0);
  curses.mvwaddnstr(box, 0, 2, title.c_str(), -1);
  // Wrapped by code page 1252 characters, written as UTF-8.
  for (int line = 0; line < lines && line + 1 < height - 1; ++line) {
    const std::string piece = cp1252ToUtf8(text.substr(static_cast<std::size_t>(line * inner), static_cast<std::size_t>(inner)));
    curses.mvwaddstr(box, line + 1, 2, piece.c_str());
  }
  curses.mvwaddstr(box, height - 2, width / 2 - 2, "[OK]");
  curses.keypad(box, TRUE);
  curses.curs_set(0);
  curses.wrefresh(box);
  for (;;) {
    wint_t key = 0;
    const int kind = curses.wget_wch(box, &key);
    // This window has no nodelay, so ERR means a failed or interrupted read. Sleeping in ::poll
    // keeps the loop from spinning, and a hang-up ends it.
    if (kind == ERR) {
      if (hungUp) break;
      pollfd fd{0, POLLIN, 0};
      if (::poll(&fd, 1, -1) > 0 && (fd.revents & (POLLHUP | POLLERR))) hungUp = true;
      continue;
    }
    if (kind == KEY_CODE_YES && key == KEY_ENTER) break;
    if (kind == OK && (key == 13 || key == 10 || key == ' ' || key == 27)) break;
  }
  curses.delwin(box);
  // curses takes stdscr as unchanged, so it must be marked as touched for the refresh to redraw
  // what the box covered.
  curses.touchwin(*curses.stdscr);
  curses.refresh();
}

bool releaseScriptedKey() { return false; }
bool inputEnded() { return hungUp; }
long pixel(int, int) { return -1; }

// Filled by position, so the order must match the fields of BackendOps. Functions of the same
// signature, such as begin and end, could be swapped without a compile error.
constexpr BackendOps kOps{ConsoleBackendKind::terminal, start, stop, metrics, createFont, deleteFont,
                          textMetrics, createWindow, showWindow, destroyWindow, setTitle,
                          setSizeLimits, isActive, windowRect, begin, end, drawText, copyArea,
                          fillArea, showCaret, hideCaret, echoOutput, messageBox,
                          releaseScriptedKey, inputEnded, pixel, nullptr};

}  // namespace

const BackendOps& terminalBackend() { return kOps; }

}  // namespace korali::platform
