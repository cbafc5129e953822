// The SAPI 4 runtime's interfaces, declared here from their published definitions (the
// runtime ships no headers with the compiler), and one engine at a time. Objects are made in
// the multithreaded apartment, so that the sinks are called without the main thread pumping
// window messages (a headless console pumps none); the sinks only queue what they are told.
#include "platform/sapi4/Sapi4Runtime.h"

#include <windows.h>
#include <objbase.h>

#include <mutex>

#include "platform/system/Paths.h"
#include "platform/system/WindowsText.h"

namespace korali::platform::sapi4 {
namespace {

using QWORD = unsigned __int64;

// COM finds classes and interfaces by these values alone; one changed digit makes the creation or
// query fail.
constexpr ::GUID CLSID_TTSEnumerator{0xD67C0280, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
constexpr ::GUID CLSID_MMAudioDest{0xCB96B400, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
constexpr ::GUID CLSID_AudioDestFile{0xD4623720, 0xE4B9, 0x11CF, {0x8D, 0x56, 0x00, 0xA0, 0xC9, 0x03, 0x4A, 0x7E}};
constexpr ::GUID IID_ITTSEnumA{0x05EB6C6D, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
constexpr ::GUID IID_ITTSNotifySinkA{0x05EB6C6F, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
constexpr ::GUID IID_ITTSBufNotifySink{0xE4963D40, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
constexpr ::GUID IID_ITTSAttributesA{0x0FD6E2A1, 0xE77D, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
constexpr ::GUID IID_IAudioMultiMediaDevice{0xB68AD320, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
constexpr ::GUID IID_IAudioFile{0xFD7C2320, 0x3D6D, 0x11B9, {0xC0, 0x00, 0xFE, 0xD6, 0xCB, 0xA3, 0xB1, 0xA9}};

// Accepts a class that runs inside this process as well as one served by a separate local program.
constexpr DWORD kContexts = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
constexpr int kNameLength = 262;     // TTSI_NAMELEN
constexpr int kDialectLength = 64;   // LANG_LEN
constexpr DWORD kCharsetText = 0;    // CHARSET_TEXT

// Passed by value in the calls below, so its two members and their order are part of the binary
// interface.
struct SDATA {
  void* pData;
  DWORD dwSize;
};

// The runtime fills this structure in, so the order, types and array lengths are a fixed layout
// and must not be rearranged.
struct TTSMODEINFOA {
  ::GUID gEngineID;
  char szMfgName[kNameLength];
  char szProductName[kNameLength];
  ::GUID gModeID;
  char szModeName[kNameLength];
  struct {
    LANGID LanguageID;
    char szDialect[kDialectLength];
  } language;
  char szSpeaker[kNameLength];
  char szStyle[kNameLength];
  WORD wGender;
  WORD wAge;
  DWORD dwFeatures;
  DWORD dwInterfaces;
  DWORD dwEngineFeatures;
};
// 16 + 524 + 16 + 262 + 66 + 524 + 4 + 12 bytes, with no padding between them; a slip in any
// member stops the build here instead of letting the runtime write to wrong places.
static_assert(sizeof(TTSMODEINFOA) == 1424);

// Calls go by position in the virtual table, after the three of IUnknown: AudioReset is slot 11,
// counting from 0. Methods that are not called here must therefore stay declared, in this order,
// in this and the other interfaces.
struct ITTSCentralA : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Inject(const char*) = 0;
  virtual HRESULT STDMETHODCALLTYPE ModeGet(TTSMODEINFOA*) = 0;
  virtual HRESULT STDMETHODCALLTYPE Phoneme(DWORD, DWORD, SDATA, SDATA*) = 0;
  virtual HRESULT STDMETHODCALLTYPE PosnGet(QWORD*) = 0;
  virtual HRESULT STDMETHODCALLTYPE TextData(DWORD, DWORD, SDATA, void*, ::GUID) = 0;
  virtual HRESULT STDMETHODCALLTYPE ToFileTime(QWORD*, FILETIME*) = 0;
  virtual HRESULT STDMETHODCALLTYPE AudioPause() = 0;
  virtual HRESULT STDMETHODCALLTYPE AudioResume() = 0;
  virtual HRESULT STDMETHODCALLTYPE AudioReset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Register(void*, ::GUID, DWORD*) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnRegister(DWORD) = 0;
};

// Next fills in one mode after another, and Select turns the id of a mode into a running engine
// bound to an audio object.
struct ITTSEnumA : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG, TTSMODEINFOA*, ULONG*) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(ITTSEnumA**) = 0;
  virtual HRESULT STDMETHODCALLTYPE Select(::GUID, ITTSCentralA**, IUnknown*) = 0;
};

struct ITTSAttributesA : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE PitchGet(WORD*) = 0;
  virtual HRESULT STDMETHODCALLTYPE PitchSet(WORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE RealTimeGet(DWORD*) = 0;
  virtual HRESULT STDMETHODCALLTYPE RealTimeSet(DWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE SpeedGet(DWORD*) = 0;
  virtual HRESULT STDMETHODCALLTYPE SpeedSet(DWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE VolumeGet(DWORD*) = 0;
  virtual HRESULT STDMETHODCALLTYPE VolumeSet(DWORD) = 0;
};

// Implemented here and called by the engine, so the calling convention and parameters must match
// exactly, even for events that are ignored.
struct ITTSNotifySinkA : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AttribChanged(DWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE AudioStart(QWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE AudioStop(QWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE Visual(QWORD, char, char, DWORD, void*) = 0;
};

struct ITTSBufNotifySink : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE TextDataDone(QWORD, DWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE TextDataStarted(QWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE BookMark(QWORD, DWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE WordPosition(QWORD, DWORD) = 0;
};

struct IAudioMultiMediaDevice : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CustomMessage(UINT, SDATA) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeviceNumGet(DWORD*) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeviceNumSet(DWORD) = 0;
};

struct IAudioFile : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Register(IUnknown*) = 0;
  virtual HRESULT STDMETHODCALLTYPE Set(const wchar_t*, DWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE Add(const wchar_t*, DWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE Flush() = 0;
  virtual HRESULT STDMETHODCALLTYPE RealTimeSet(WORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE RealTimeGet(WORD*) = 0;
};

// The sinks add from the engine's threads while the caller takes from its own, so both sides hold
// this lock.
std::mutex notificationsMutex;
std::vector<Notification> notifications;

void notify(Notification n) {
  std::lock_guard lock(notificationsMutex);
  notifications.push_back(n);
}

// A sink of one interface, reference-counted as COM asks; it lives as long as the engine
// holds it, so it deletes itself.
template <typename Interface>
class Sink : public Interface {
 public:
  explicit Sink(const ::GUID& iid) : iid_(iid) {}
  // Release deletes through this base class, so the destructor must be virtual. It is declared
  // here and not in the interfaces, where it would take a slot and shift the methods.
  virtual ~Sink() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, iid_)) {
      *out = static_cast<Interface*>(this);
      // A pointer handed out by QueryInterface carries its own reference, which the receiver
      // releases.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Counted with interlocked operations because the engine may add and release references on its
  // own threads.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 private:
  ::GUID iid_;
  // The first reference belongs to select(), which makes the sink, and is given up in release();
  // the engine adds its own.
  LONG references_ = 1;
};

class NotifySink final : public Sink<ITTSNotifySinkA> {
 public:
  NotifySink() : Sink(IID_ITTSNotifySinkA) {}
  HRESULT STDMETHODCALLTYPE AttribChanged(DWORD) override { return S_OK; }
  // The comma queues the event and then yields S_OK as the result of the call.
  HRESULT STDMETHODCALLTYPE AudioStart(QWORD) override { return notify(Notification::AudioStarted), S_OK; }
  HRESULT STDMETHODCALLTYPE AudioStop(QWORD) override { return notify(Notification::AudioStopped), S_OK; }
  HRESULT STDMETHODCALLTYPE Visual(QWORD, char, char, DWORD, void*) override { return S_OK; }
};

class BufNotifySink final : public Sink<ITTSBufNotifySink> {
 public:
  BufNotifySink() : Sink(IID_ITTSBufNotifySink) {}
  HRESULT STDMETHODCALLTYPE TextDataDone(QWORD, DWORD) override { return notify(Notification::TextDone), S_OK; }
  HRESULT STDMETHODCALLTYPE TextDataStarted(QWORD) override { return notify(Notification::TextStarted), S_OK; }
  HRESULT STDMETHODCALLTYPE BookMark(QWORD, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE WordPosition(QWORD, DWORD) override { return S_OK; }
};

// Clearing the pointer makes a second release harmless and lets release() run on a half-built
// engine.
template <typename T>
void releaseInto(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Each pointer that is set holds one reference, given up in release(). A set central is what
// counts as an engine being selected.
struct Engine {
  IAudioMultiMediaDevice* device = nullptr;
  IAudioFile* file = nullptr;
  ITTSEnumA* enumerator = nullptr;
  ITTSCentralA* central = nullptr;
  NotifySink* notifySink = nullptr;
  BufNotifySink* bufSink = nullptr;
  DWORD registration = 0;
} engine;

// The first call decides for good. S_FALSE, for a thread already initialised this way, counts as
// ready; a thread already in a single-threaded apartment gives RPC_E_CHANGED_MODE, and later calls
// then get false too.
bool comReady() {
  static const bool ready = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  return ready;
}

// The caller owns the one reference returned. T must be the interface that iid names, since the
// cast from void* checks nothing.
template <typename T>
T* create(const ::GUID& type, const ::GUID& iid) {
  void* object = nullptr;
  return SUCCEEDED(CoCreateInstance(type, nullptr, kContexts, iid, &object)) ? static_cast<T*>(object) : nullptr;
}

// Engines may change the current directory while they start; it is put back.
class CurrentDirectoryKept {
 public:
  CurrentDirectoryKept() { kept_ = GetCurrentDirectoryA(MAX_PATH, folder_) > 0; }
  ~CurrentDirectoryKept() {
    if (kept_) SetCurrentDirectoryA(folder_);
  }
  CurrentDirectoryKept(const CurrentDirectoryKept&) = delete;
  CurrentDirectoryKept& operator=(const CurrentDirectoryKept&) = delete;

 private:
  char folder_[MAX_PATH] = {};
  bool kept_ = false;
};

// The object made is stored in engine at once, so the pointer returned is only borrowed and
// release() frees it, also when null is returned after a failure.
IUnknown* destination(const std::string& outputFile, int device) {
  if (!outputFile.empty()) {
    engine.file = create<IAudioFile>(CLSID_AudioDestFile, IID_IAudioFile);
    const std::wstring name = cp1252ToWide(ansiToCp1252(hostPath(outputFile)));
    // Stricter than a FAILED test: a success code other than S_OK is refused as well.
    if (!engine.file || engine.file->Set(name.c_str(), 1) != S_OK) return nullptr;
    return engine.file;
  }
  engine.device = create<IAudioMultiMediaDevice>(CLSID_MMAudioDest, IID_IAudioMultiMediaDevice);
  // With -1 no device number is set, and the audio object keeps the one it starts with.
  if (engine.device && device != -1) engine.device->DeviceNumSet(static_cast<DWORD>(device));
  return engine.device;
}

// The enumerator stepped past `steps` modes, the last one filled in mode.
bool stepTo(std::size_t steps, TTSMODEINFOA& mode) {
  // With 3 modes and 5 steps, the fourth Next fetches nothing and the third mode is the result. An
  // empty list or 0 steps gives false, and so does an error on the way, even after a mode was
  // filled.
  bool filled = false;
  for (std::size_t i = 0; i < steps; ++i) {
    ULONG fetched = 0;
    const HRESULT result = engine.enumerator->Next(1, &mode, &fetched);
    if (FAILED(result)) return false;
    if (result != S_OK || fetched != 1) break;  // past the last mode: the one before stays
    filled = true;
  }
  return filled;
}

}  // namespace

// The position of a name is the number select() takes. It walks an enumerator of its own, so the
// selected engine is not disturbed.
std::vector<std::string> modes() {
  std::vector<std::string> names;
  if (!comReady()) return names;
  ITTSEnumA* enumerator = create<ITTSEnumA>(CLSID_TTSEnumerator, IID_ITTSEnumA);
  if (!enumerator) return names;
  enumerator->Reset();
  TTSMODEINFOA mode{};
  ULONG fetched = 0;
  while (enumerator->Next(1, &mode, &fetched) == S_OK && fetched == 1) {
    // Ends the name even if it fills the whole array, so that reading it as a string stops inside
    // the buffer.
    mode.szModeName[kNameLength - 1] = 0;
    names.push_back(ansiToCp1252(mode.szModeName));
  }
  enumerator->Release();
  return names;
}

// Builds the engine in the order its parts need each other: audio object, enumerator, mode,
// engine, sinks. A failure at any step goes through release(), so nothing half-built stays behind.
bool select(std::size_t mode, const std::string& outputFile, int device) {
  // Comes before any check, so the earlier engine is gone even when the new selection fails.
  release();
  if (!comReady()) return false;
  // Made before any engine code runs, so its destructor restores the directory on each return
  // below.
  CurrentDirectoryKept directory;
  IUnknown* audio = destination(outputFile, device);
  engine.enumerator = create<ITTSEnumA>(CLSID_TTSEnumerator, IID_ITTSEnumA);
  TTSMODEINFOA chosen{};
  // Evaluated left to right, each step relying on those before it: gModeID is read only once
  // stepTo has filled it. Modes count from 0, so mode 2 takes 3 steps.
  const bool ready = audio && engine.enumerator && SUCCEEDED(engine.enumerator->Reset()) &&
                     stepTo(mode + 1, chosen) && SUCCEEDED(engine.enumerator->Select(chosen.gModeID, &engine.central, audio)) &&
                     engine.central;
  if (!ready) {
    release();
    return false;
  }
  engine.notifySink = new NotifySink;
  engine.bufSink = new BufNotifySink;
  // Register takes a void*, so the sink is first cast to the very interface its id names; the
  // engine uses the address as that interface unchecked.
  if (FAILED(engine.central->Register(static_cast<ITTSNotifySinkA*>(engine.notifySink), IID_ITTSNotifySinkA,
                                      &engine.registration))) {
    release();
    return false;
  }
  return true;
}

bool selected() { return engine.central != nullptr; }

// Asks the engine for its attributes anew each time and drops them after use; without an engine,
// or with one that lacks the interface, nothing happens.
void speedSet(int speed) {
  ITTSAttributesA* attributes = nullptr;
  if (!engine.central || FAILED(engine.central->QueryInterface(IID_ITTSAttributesA, reinterpret_cast<void**>(&attributes))))
    return;
  attributes->SpeedSet(static_cast<DWORD>(speed));
  attributes->Release();
}

void pitchSet(std::uint16_t pitch) {
  ITTSAttributesA* attributes = nullptr;
  if (!engine.central || FAILED(engine.central->QueryInterface(IID_ITTSAttributesA, reinterpret_cast<void**>(&attributes))))
    return;
  attributes->PitchSet(pitch);
  attributes->Release();
}

// Gives the engine's own HRESULT, or E_FAIL with none selected. The buffer sink goes along with
// each text and is not registered beforehand; it queues TextStarted and TextDone.
long textData(const char* data, std::size_t length) {
  if (!engine.central) return E_FAIL;
  // SDATA has no const pointer, hence the cast; the length goes along in bytes.
  const SDATA text{const_cast<char*>(data), static_cast<DWORD>(length)};
  return engine.central->TextData(kCharsetText, 0, text, static_cast<ITTSBufNotifySink*>(engine.bufSink),
                                  IID_ITTSBufNotifySink);
}

long audioReset() { return engine.central ? engine.central->AudioReset() : E_FAIL; }

// Concerns output to a file only; with a sound device, or with nothing selected, it does nothing.
void flush() {
  if (engine.file) engine.file->Flush();
}

// Works from any state, since parts that are not set are skipped; select() relies on this for its
// failures.
void release() {
  // Must come first, while the engine and its registration still exist.
  if (engine.central && engine.notifySink) engine.central->UnRegister(engine.registration);
  releaseInto(engine.central);
  releaseInto(engine.notifySink);
  releaseInto(engine.bufSink);
  releaseInto(engine.enumerator);
  // Flushed after the engine is released and while the file object is still held.
  if (engine.file) engine.file->Flush();
  releaseInto(engine.file);
  releaseInto(engine.device);
  // Cleared last, so that events queued while the engine was shut down are not taken for those of
  // the next one.
  std::lock_guard lock(notificationsMutex);
  notifications.clear();
}

std::vector<Notification> takeNotifications() {
  std::lock_guard lock(notificationsMutex);
  std::vector<Notification> taken;
  // Swapping empties the shared list in one short step under the lock and keeps the order of
  // arrival; a call with nothing new gives an empty list.
  taken.swap(notifications);
  return taken;
}

}  // namespace korali::platform::sapi4
