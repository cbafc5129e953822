// Windows: the system's speech service is SAPI 5, through COM in this process (sapi.dll's
// SpVoice and its voice tokens). Begin and end of each text come as the voice's stream
// events, read on a thread of ours that waits on the voice's notify event; texts purged by a
// cancel are reported cancelled here, since the voice says nothing more of them.
#include <windows.h>
#include <sapi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cwchar>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/speechd/Sapi5Objects.h"
#include "platform/speechd/SpeechDispatcher.h"

namespace korali::platform::speechd {
namespace {

constexpr int kSapiRateSteps = 10;  // ISpVoice::SetRate takes -10 ... 10

ISpVoice* voice = nullptr;
std::atomic<Listener> listener{nullptr};
Failure lastFailure = Failure::None;
bool failed = false;  // the voice answered an error that was not the text's
bool comStarted = false;
HANDLE stopEvents = nullptr;
std::thread eventReader;
std::mutex streamsMutex;
std::set<std::size_t> speaking;  // streams handed over and not yet ended or cancelled
ObjectFactory objectFactory = nullptr;

HRESULT createVoice(REFCLSID classId) {
  void** out = reinterpret_cast<void**>(&voice);
  if (objectFactory) return objectFactory(classId, IID_ISpVoice, out);
  return CoCreateInstance(classId, nullptr, CLSCTX_ALL, IID_ISpVoice, out);
}

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T** out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

void forward(Event event, std::size_t id) {
  if (Listener l = listener.load()) l(event, id);
}

std::wstring wide(UINT codePage, const std::string& text) {
  std::wstring out(static_cast<std::size_t>(MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0)), L'\0');
  if (!out.empty()) MultiByteToWideChar(codePage, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()));
  if (!out.empty()) out.pop_back();  // the terminating zero
  return out;
}

std::string utf8(const wchar_t* text) {
  if (!text) return {};
  std::string out(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr)), '\0');
  if (!out.empty()) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
  if (!out.empty()) out.pop_back();
  return out;
}

// Stream events, on the reader thread; the voice is free-threaded in the multithreaded
// apartment that this thread joins too.
void readEvents() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const HANDLE waits[] = {stopEvents, voice->GetNotifyEventHandle()};
  while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    SPEVENT event{};
    ULONG fetched = 0;
    while (voice->GetEvents(1, &event, &fetched) == S_OK && fetched == 1) {
      const std::size_t id = event.ulStreamNum;
      if (event.elParamType == SPET_LPARAM_IS_STRING || event.elParamType == SPET_LPARAM_IS_POINTER) {
        CoTaskMemFree(reinterpret_cast<void*>(event.lParam));
      } else if (event.elParamType == SPET_LPARAM_IS_OBJECT || event.elParamType == SPET_LPARAM_IS_TOKEN) {
        reinterpret_cast<IUnknown*>(event.lParam)->Release();
      }
      std::unique_lock lock(streamsMutex);
      const bool known = speaking.count(id) != 0;
      if (event.eEventId == SPEI_END_INPUT_STREAM) speaking.erase(id);
      lock.unlock();
      if (!known) continue;  // cancelled already
      if (event.eEventId == SPEI_START_INPUT_STREAM) forward(Event::Begin, id);
      if (event.eEventId == SPEI_END_INPUT_STREAM) forward(Event::End, id);
    }
  }
  CoUninitialize();
}

// An error other than a refused argument is the voice's own: it will fail every text alike.
bool succeeded(HRESULT result) {
  if (SUCCEEDED(result)) return true;
  if (result != E_INVALIDARG) {
    failed = true;
    lastFailure = Failure::Failed;
  }
  return false;
}

// Each voice token of the voice's own runtime (the category of its current voice: each
// runtime keeps its voices apart): its "Name" and "Language" attributes (the language a
// hexadecimal LCID, its first when several), called with the token until the callback says
// stop.
template <typename Visit>
void forEachVoiceToken(Visit visit) {
  ComPtr<ISpObjectToken> current;
  ComPtr<ISpObjectTokenCategory> category;
  ComPtr<IEnumSpObjectTokens> tokens;
  if (FAILED(voice->GetVoice(current.out())) || FAILED(current->GetCategory(category.out())) ||
      FAILED(category->EnumTokens(nullptr, nullptr, tokens.out()))) {
    return;
  }
  for (;;) {
    ComPtr<ISpObjectToken> token;
    ULONG fetched = 0;
    if (tokens->Next(1, token.out(), &fetched) != S_OK || fetched != 1) return;
    ComPtr<ISpDataKey> attributes;
    Voice found{"", "", "none"};
    if (SUCCEEDED(token->OpenKey(L"Attributes", attributes.out()))) {
      wchar_t* value = nullptr;
      if (SUCCEEDED(attributes->GetStringValue(L"Name", &value))) found.name = utf8(value);
      CoTaskMemFree(value);
      value = nullptr;
      if (SUCCEEDED(attributes->GetStringValue(L"Language", &value)) && value) {
        wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
        const LCID lcid = static_cast<LCID>(wcstoul(value, nullptr, 16));
        if (LCIDToLocaleName(lcid, locale, LOCALE_NAME_MAX_LENGTH, 0) > 0) found.language = utf8(locale);
      }
      CoTaskMemFree(value);
    }
    if (!visit(found, token.get())) return;
  }
}

bool languageIs(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

// The first voice the test takes becomes the voice's; false when none does.
template <typename Test>
bool selectFirstVoice(Test test) {
  bool set = false;
  if (!voice) return false;
  forEachVoiceToken([&](const Voice& v, ISpObjectToken* token) {
    if (!test(v)) return true;
    set = SUCCEEDED(voice->SetVoice(token));
    return false;
  });
  return set;
}

}  // namespace

void setObjectFactory(ObjectFactory factory) { objectFactory = factory; }

std::string serviceName() { return "o serviço de fala do Windows"; }

bool open(Listener l, const char* voiceClass) {
  listener.store(l);
  if (voice) return true;
  if (!comStarted) comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  lastFailure = Failure::NoDaemon;
  CLSID classId = CLSID_SpVoice;
  if (voiceClass && FAILED(CLSIDFromString(wide(CP_ACP, voiceClass).c_str(), &classId))) return false;
  if (FAILED(createVoice(classId))) {
    voice = nullptr;
    return false;
  }
  const ULONGLONG interest = SPFEI(SPEI_START_INPUT_STREAM) | SPFEI(SPEI_END_INPUT_STREAM);
  stopEvents = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!stopEvents || FAILED(voice->SetInterest(interest, interest)) || FAILED(voice->SetNotifyWin32Event()) ||
      !voice->GetNotifyEventHandle()) {
    close();
    return false;
  }
  eventReader = std::thread(readEvents);
  lastFailure = Failure::None;
  return true;
}

// The voice lives in this process: there is no daemon to stop.
void close(bool) {
  if (eventReader.joinable()) {
    SetEvent(stopEvents);
    eventReader.join();
  }
  if (stopEvents) CloseHandle(stopEvents);
  stopEvents = nullptr;
  if (voice) {
    voice->Speak(nullptr, SPF_PURGEBEFORESPEAK, nullptr);
    voice->Release();
  }
  voice = nullptr;
  failed = false;
  std::lock_guard lock(streamsMutex);
  speaking.clear();
}

bool isOpen() { return voice != nullptr; }

Failure failure() { return lastFailure; }

// The voice lives in this process: it is there, and answers, as long as it is open and has
// not failed.
bool alive() { return voice != nullptr && !failed; }
bool answers() { return alive(); }

std::vector<Voice> voices() {
  std::vector<Voice> out;
  if (!voice) return out;
  forEachVoiceToken([&](const Voice& v, ISpObjectToken*) {
    out.push_back(v);
    return true;
  });
  return out;
}

bool setVoice(const std::string& name) {
  return selectFirstVoice([&](const Voice& v) { return v.name == name; });
}

bool setLanguage(const std::string& language) {
  return selectFirstVoice([&](const Voice& v) { return languageIs(v.language, language); });
}

bool setRate(int rate) {
  const long steps = std::lround(std::clamp(rate, -100, 100) * kSapiRateSteps / 100.0);
  return voice && SUCCEEDED(voice->SetRate(steps));
}

int say(const std::string& utf8Text) {
  if (!voice) return -1;
  const std::wstring text = wide(CP_UTF8, utf8Text);
  ULONG stream = 0;
  std::lock_guard lock(streamsMutex);  // the reader must know the stream before its events
  if (!succeeded(voice->Speak(text.c_str(), SPF_ASYNC | SPF_IS_NOT_XML, &stream))) return -1;
  speaking.insert(stream);
  return static_cast<int>(stream);
}

bool cancel() {
  if (!voice || !succeeded(voice->Speak(nullptr, SPF_PURGEBEFORESPEAK, nullptr))) return false;
  std::set<std::size_t> cancelled;
  {
    std::lock_guard lock(streamsMutex);
    cancelled.swap(speaking);
  }
  for (const std::size_t id : cancelled) forward(Event::Cancel, id);
  return true;
}

}  // namespace korali::platform::speechd
