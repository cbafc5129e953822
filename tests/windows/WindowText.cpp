// window_text: the console window (class "KaWinCrt") of a program on this desktop, read as
// another program reads it, for the tests of the GDI window under Wine.
//
//   window_text SECONDS < EXPECTED
//
// Waits up to SECONDS for one visible window of the class, whose thread has its caret in it (the
// program waits for a key) and whose text is EXPECTED (standard input, UTF-8; empty: any text).
// The text comes from the window itself, through its registered message "KoraliScreenText".
// Prints "title: " and the window's title, "caret: yes" or "caret: no", then its 25 rows in
// UTF-8 without trailing blanks; ends with 0 once all holds, else with what it saw last and 1.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr ULONG_PTR kScreenTextTag = 0x4B534352;  // 'KSCR', as the window sends it
constexpr int kColumns = 80, kRows = 25;

std::string received;  // the last screen the window sent

LRESULT CALLBACK receiver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COPYDATA) return DefWindowProcA(hwnd, message, wParam, lParam);
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (data->dwData != kScreenTextTag) return FALSE;
  received.assign(static_cast<const char*>(data->lpData), data->cbData);
  return TRUE;
}

BOOL CALLBACK collect(HWND hwnd, LPARAM windows) {
  char name[16] = "";
  GetClassNameA(hwnd, name, sizeof name);
  if (std::string(name) == "KaWinCrt" && IsWindowVisible(hwnd))
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(hwnd);
  return TRUE;
}

std::string utf8(const std::string& cp1252) {
  if (cp1252.empty()) return "";
  std::wstring wide(cp1252.size(), L'\0');
  wide.resize(MultiByteToWideChar(1252, 0, cp1252.data(), static_cast<int>(cp1252.size()), wide.data(),
                                  static_cast<int>(wide.size())));
  std::string out(wide.size() * 3, '\0');
  out.resize(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                                 static_cast<int>(out.size()), nullptr, nullptr));
  return out;
}

struct Seen {
  int windows = 0;
  std::string title;
  bool caret = false;
  std::string rows;  // UTF-8, each ending in '\n'

  std::string report() const {
    if (windows != 1) return "windows: " + std::to_string(windows) + "\n";
    return "title: " + title + "\ncaret: " + (caret ? "yes" : "no") + "\n" + rows;
  }
};

Seen look(HWND asker, UINT screenTextMessage) {
  std::vector<HWND> windows;
  EnumWindows(collect, reinterpret_cast<LPARAM>(&windows));
  Seen seen;
  seen.windows = static_cast<int>(windows.size());
  if (windows.size() != 1) return seen;
  const HWND window = windows.front();
  char title[256] = "";
  GetWindowTextA(window, title, sizeof title);
  seen.title = utf8(title);
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  seen.caret = GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) && thread.hwndCaret == window;
  received.clear();
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(window, screenTextMessage, reinterpret_cast<WPARAM>(asker), 0, SMTO_ABORTIFHUNG, 2000, &answer);
  if (received.size() != kColumns * kRows) return seen;
  for (int r = 0; r < kRows; ++r) {
    std::string row = received.substr(r * kColumns, kColumns);
    row.erase(row.find_last_not_of(' ') + 1);
    seen.rows += utf8(row) + "\n";
  }
  return seen;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: window_text SECONDS < EXPECTED\n", stderr);
    return 2;
  }
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  const std::string expected{std::istreambuf_iterator<char>(std::cin), {}};
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(std::atoi(argv[1])) * 1000;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = receiver;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "KoraliWindowText";
  RegisterClassA(&windowClass);
  const HWND asker = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     windowClass.hInstance, nullptr);
  const UINT screenTextMessage = RegisterWindowMessageA("KoraliScreenText");
  Seen seen;
  for (;;) {
    seen = look(asker, screenTextMessage);
    const bool shows = expected.empty() ? !seen.rows.empty() : seen.rows == expected;
    const bool done = seen.windows == 1 && seen.caret && shows;
    if (done || static_cast<LONG>(GetTickCount() - deadline) >= 0) {
      std::fwrite(seen.report().data(), 1, seen.report().size(), stdout);
      return done ? 0 : 1;
    }
    Sleep(50);
  }
}
