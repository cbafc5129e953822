// The headless console: the screen lives only in the console's memory; what the program
// writes goes to the real standard output as UTF-8 (CR LF as LF). A reader thread decodes the
// real standard input (HeadlessInput.h) into the scripted keyboard, which hands the program
// one key press each time it waits for a key.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/console/BackendOps.h"
#include "platform/console/HeadlessInput.h"
#include "platform/system/Text.h"

namespace korali::platform {
namespace {

// A fixed geometry, so that sizes and positions computed from it are predictable.
constexpr SystemMetrics kMetrics{1024, 768, 1024, 740, 4, 4, 20};
constexpr TextMetrics kCell{8, 16, 0, 13, 0};

bool readerStarted = false;
bool pendingCarriageReturn = false;
std::atomic<bool> keysFromStandardInput{true};

// The scripted keyboard: what the reader decoded and the program has not asked for yet.
// Never destroyed: the reader thread may still be adding to it while the program exits.
struct Script {
  std::mutex mutex;
  std::condition_variable room;  // a full script makes the reader wait here
  std::deque<ScriptedInput> inputs;
  bool readerDone = false;
};
Script& script = *new Script;
// Input that floods in faster than the program asks for keys waits in the pipe instead of
// filling memory; far more than anyone types ahead.
constexpr std::size_t kScriptCapacity = 4096;

void writeAll(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(1, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void addToScript(const std::vector<ScriptedInput>& inputs, bool last) {
  std::size_t added = 0;
  do {
    {
      std::unique_lock lock(script.mutex);
      script.room.wait(lock, [] { return script.inputs.size() < kScriptCapacity; });
      while (added < inputs.size() && script.inputs.size() < kScriptCapacity)
        script.inputs.push_back(inputs[added++]);
      if (last && added == inputs.size()) script.readerDone = true;
    }
    // WM_NULL: wakes a program that waits for a key, and does nothing else.
    postMessage(Message{currentWindow(), 0, 0, 0});
  } while (added < inputs.size());
}

void readStandardInput() {
  KeyScriptDecoder decoder;
  char chunk[512];
  for (;;) {
    const ssize_t n = ::read(0, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    addToScript(decoder.feed(std::string_view(chunk, static_cast<std::size_t>(n))), false);
  }
  addToScript(decoder.finish(), true);
}

std::string clipboard;  // UTF-8; set by tests

void clipboardText(Secret& text) { utf8ToSecret(clipboard, text); }

bool start() { return true; }

void stop() {
  pendingCarriageReturn = false;
  {
    std::lock_guard lock(script.mutex);
    script.inputs.clear();
  }
  script.room.notify_all();
}

SystemMetrics metrics() { return kMetrics; }
bool createFont(const FontRequest&) { return true; }
void deleteFont() {}
TextMetrics textMetrics() { return kCell; }
// Keys are read from the window's creation on, so that each goes to the window.
bool createWindow(std::string_view, int, int) {
  if (!readerStarted && keysFromStandardInput.load()) {
    readerStarted = true;
    std::thread(readStandardInput).detach();
  }
  return true;
}
void showWindow(bool) {}
void destroyWindow() {}
void setTitle(std::string_view) {}
void setSizeLimits(int, int, int, int) {}
bool isActive() { return false; }
PixelRect windowRect() {
  return PixelRect{0, 0, 2 * kMetrics.frameWidth + 80 * kCell.averageCharWidth,
                   2 * kMetrics.frameHeight + kMetrics.captionHeight + 25 * kCell.height};
}
void beginDrawing() {}
void endDrawing() {}
void drawText(int, int, const char*, std::size_t, Rgb, Rgb) {}
void copyArea(int, int, int, int, int, int) {}
void fillArea(int, int, int, int, Rgb) {}
void showCaret(const CaretPlace&) {}
void hideCaret() {}

// A CR is held back until the next byte shows whether it begins a CR LF line end. Other
// control bytes never reach the real terminal: text from outside (a network's name) could
// otherwise retitle, clear or reprogram it. DEL, which the screen shows, is shown as "?".
void echoOutput(const char* bytes, std::size_t count) {
  std::string plain;
  plain.reserve(count + 1);
  for (std::size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (pendingCarriageReturn && c != '\n') plain.push_back('\r');
    pendingCarriageReturn = c == '\r';
    if (c == '\n' || static_cast<unsigned char>(c) >= 32) plain.push_back(c == 127 ? '?' : c);
  }
  writeAll(cp1252ToUtf8(plain));
}

void messageBox(std::string_view text, std::string_view caption) {
  std::string line(caption);
  line += ": ";
  line += text;
  line += '\n';
  writeAll(cp1252ToUtf8(line));
}

bool releaseKey() {
  ScriptedInput next;
  {
    std::lock_guard lock(script.mutex);
    if (script.inputs.empty()) return false;
    next = script.inputs.front();
    script.inputs.pop_front();
  }
  script.room.notify_all();
  postScriptedInput(currentWindow(), next);
  return true;
}

bool ended() {
  std::lock_guard lock(script.mutex);
  return script.readerDone && script.inputs.empty();
}
long pixel(int, int) { return -1; }

constexpr BackendOps kOps{ConsoleBackendKind::headless, start, stop, metrics, createFont,
                          deleteFont, textMetrics, createWindow, showWindow, destroyWindow,
                          setTitle, setSizeLimits, isActive, windowRect, beginDrawing,
                          endDrawing, drawText, copyArea, fillArea, showCaret, hideCaret,
                          echoOutput, messageBox, releaseKey, ended, pixel, clipboardText};

}  // namespace

const BackendOps& headlessBackend() { return kOps; }

void setHeadlessClipboard(std::string_view utf8) { clipboard = utf8; }

void takeKeysFromStandardInput(bool on) { keysFromStandardInput.store(on); }

void scriptKeys(std::string_view text) {
  KeyScriptDecoder decoder;
  std::vector<ScriptedInput> inputs = decoder.feed(text);
  const std::vector<ScriptedInput> rest = decoder.finish();
  inputs.insert(inputs.end(), rest.begin(), rest.end());
  std::lock_guard lock(script.mutex);
  script.inputs.insert(script.inputs.end(), inputs.begin(), inputs.end());
}

}  // namespace korali::platform
