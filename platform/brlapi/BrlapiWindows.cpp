// Windows: the BrlAPI calls of BrailleDisplay.cpp, taken from BRLTTY for Windows' brlapi-0.8.dll
// when it can be loaded (beside the program or on the PATH); without it every call fails as
// with no BRLTTY, and the braille server prints its lines.
#include <brlapi.h>

#include <string>

namespace {

// The DLL's entry point, under its plain name or the one the standard calling convention
// decorates with the bytes of its arguments.
HMODULE brlapiDll() {
  static const HMODULE dll = LoadLibraryA("brlapi-0.8.dll");
  return dll;
}

template <typename F>
F entry(const char* name, int argumentBytes) {
  const HMODULE dll = brlapiDll();
  if (!dll) return nullptr;
  FARPROC found = GetProcAddress(dll, name);
  if (!found) found = GetProcAddress(dll, (std::string(name) + "@" + std::to_string(argumentBytes)).c_str());
  return reinterpret_cast<F>(reinterpret_cast<void*>(found));
}

#define KORALI_BRLAPI_ENTRY(name, bytes) \
  static const auto call = entry<decltype(&::name)>(#name, bytes)

}  // namespace

extern "C" {

brlapi_fileDescriptor BRLAPI_STDCALL brlapi_openConnection(const brlapi_connectionSettings_t* desired,
                                                           brlapi_connectionSettings_t* actual) {
  KORALI_BRLAPI_ENTRY(brlapi_openConnection, 8);
  return call ? call(desired, actual) : INVALID_HANDLE_VALUE;
}

void BRLAPI_STDCALL brlapi_closeConnection(void) {
  KORALI_BRLAPI_ENTRY(brlapi_closeConnection, 0);
  if (call) call();
}

int BRLAPI_STDCALL brlapi_enterTtyModeWithPath(const int* ttys, int count, const char* driver) {
  KORALI_BRLAPI_ENTRY(brlapi_enterTtyModeWithPath, 12);
  return call ? call(ttys, count, driver) : -1;
}

int BRLAPI_STDCALL brlapi_getDisplaySize(unsigned int* x, unsigned int* y) {
  KORALI_BRLAPI_ENTRY(brlapi_getDisplaySize, 8);
  return call ? call(x, y) : -1;
}

int BRLAPI_STDCALL brlapi_writeWText(int cursor, const wchar_t* text) {
  KORALI_BRLAPI_ENTRY(brlapi_writeWText, 8);
  return call ? call(cursor, text) : -1;
}

int BRLAPI_STDCALL brlapi_readKey(int wait, brlapi_keyCode_t* code) {
  KORALI_BRLAPI_ENTRY(brlapi_readKey, 8);
  return call ? call(wait, code) : -1;
}

brlapi_exceptionHandler_t BRLAPI_STDCALL brlapi_setExceptionHandler(brlapi_exceptionHandler_t handler) {
  KORALI_BRLAPI_ENTRY(brlapi_setExceptionHandler, 4);
  return call ? call(handler) : nullptr;
}

}  // extern "C"
