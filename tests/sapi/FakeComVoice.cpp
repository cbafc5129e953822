/*
 * Stands in for the system's speech objects inside the test process. create, installed as the
 * object factory, makes a Voice; from there a caller can reach a Token, its Category, and through
 * that the whole list of Tokens. Speak records each text and queues it for the Voice's worker
 * thread, which times it and raises events that the caller drains with GetEvents. What the test
 * reads lives in one Shared block, whose single mutex also guards the voice's queue and flags. A
 * FakeComVoice must be alive before anything is created or listed, since both go through the
 * global pointer to that block.
 */
#include "tests/sapi/FakeComVoice.h"

#include <sapi.h>
#include <sperror.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cwchar>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/speechd/Sapi5Objects.h"
#include "tests/sapi/SystemVoiceService.h"

namespace korali::testing {
namespace {

using Clock = std::chrono::steady_clock;

// What the test sees, shared with every object the fake made; one lock for all of it.
struct Shared {
  std::mutex mutex;
  std::vector<ComVoiceToken> tokens;
  ComVoiceFault fault = ComVoiceFault::none;
  std::vector<ComVoiceText> texts;
  int purges = 0;
  // Speak counts up; the worker counts down as a text ends, and purge subtracts the queued texts
  // it drops.
  int speaking = 0;
  std::wstring voice;
  long rate = 0;
  bool volumeSet = false;
  int voicesAlive = 0;
  std::wstring voiceClass;
};

// Set and cleared by FakeComVoice. create, Category::EnumTokens and withLock dereference it
// unchecked, so they need a living FakeComVoice; a Voice keeps its own reference instead.
std::shared_ptr<Shared> current;

// Reference counting and QueryInterface for an object that answers for Interface and the
// interfaces it derives from (their identifiers).
template <typename Interface, const IID*... kIids>
class Com : public Interface {
 public:
  // Release deletes through a Com pointer, so without a virtual destructor the derived object's
  // members and thread would not be cleaned up.
  virtual ~Com() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // One pointer serves each identifier only because the listed interfaces are Interface itself
    // or its bases in a single line of inheritance.
    if (iid == IID_IUnknown || ((iid == *kIids) || ...)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because refs_ is gone after the delete.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  // Starts at one, the creator's reference: an object handed straight out after new needs no
  // AddRef, and its receiver must Release it.
  std::atomic<ULONG> refs_{1};
};

// Such a method leaves its output parameters untouched, so a caller must look at the result first.
#define KORALI_NOT_USED(name, ...) \
  HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { return E_NOTIMPL; }

// The copy, with its terminating zero, belongs to the receiver, who frees it with CoTaskMemFree as
// nameOf does.
wchar_t* taskCopy(const std::wstring& text) {
  auto* out = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  std::wmemcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// A registry key of named string values; subkeys by name, each opened afresh.
template <typename Interface, const IID*... kIids>
class DataKey : public Com<Interface, &IID_ISpDataKey, kIids...> {
 public:
  explicit DataKey(std::map<std::wstring, std::wstring> values = {}) : values_(std::move(values)) {}
  HRESULT STDMETHODCALLTYPE GetStringValue(LPCWSTR name, LPWSTR* value) override {
    *value = nullptr;
    // A null name is looked up as an empty one, since a std::wstring cannot be built from a null
    // pointer.
    const auto found = values_.find(name ? name : L"");
    if (found == values_.end()) return SPERR_NOT_FOUND;
    *value = taskCopy(found->second);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenKey(LPCWSTR name, ISpDataKey** key) override {
    *key = subKey(name ? name : L"");
    return *key ? S_OK : SPERR_NOT_FOUND;
  }
  KORALI_NOT_USED(SetData, LPCWSTR, ULONG, const BYTE*)
  KORALI_NOT_USED(GetData, LPCWSTR, ULONG*, BYTE*)
  KORALI_NOT_USED(SetStringValue, LPCWSTR, LPCWSTR)
  KORALI_NOT_USED(SetDWORD, LPCWSTR, DWORD)
  KORALI_NOT_USED(GetDWORD, LPCWSTR, DWORD*)
  KORALI_NOT_USED(CreateKey, LPCWSTR, ISpDataKey**)
  KORALI_NOT_USED(DeleteKey, LPCWSTR)
  KORALI_NOT_USED(DeleteValue, LPCWSTR)
  KORALI_NOT_USED(EnumKeys, ULONG, LPWSTR*)
  KORALI_NOT_USED(EnumValues, ULONG, LPWSTR*)

 protected:
  // Returns a new key whose one reference passes to OpenKey's caller, or null, which OpenKey
  // reports as SPERR_NOT_FOUND.
  virtual ISpDataKey* subKey(const std::wstring&) { return nullptr; }

 private:
  std::map<std::wstring, std::wstring> values_;
};

// A voice token: its attributes under "Attributes", as the system's registry has them.
class Token final : public DataKey<ISpObjectToken, &IID_ISpObjectToken> {
 public:
  // The base key gets no values, so name and language are found only through the "Attributes"
  // subkey.
  explicit Token(ComVoiceToken token) : token_(std::move(token)) {}
  KORALI_NOT_USED(SetId, LPCWSTR, LPCWSTR, WINBOOL)
  KORALI_NOT_USED(GetId, LPWSTR*)
  HRESULT STDMETHODCALLTYPE GetCategory(ISpObjectTokenCategory** category) override;
  KORALI_NOT_USED(CreateInstance, IUnknown*, DWORD, REFIID, void**)
  KORALI_NOT_USED(GetStorageFileName, REFCLSID, LPCWSTR, LPCWSTR, ULONG, LPWSTR*)
  KORALI_NOT_USED(RemoveStorageFileName, REFCLSID, LPCWSTR, WINBOOL)
  KORALI_NOT_USED(Remove, const CLSID*)
  KORALI_NOT_USED(IsUISupported, LPCWSTR, void*, ULONG, IUnknown*, WINBOOL*)
  KORALI_NOT_USED(DisplayUI, HWND, LPCWSTR, LPCWSTR, void*, ULONG, IUnknown*)
  KORALI_NOT_USED(MatchesAttributes, LPCWSTR, WINBOOL*)

 private:
  ISpDataKey* subKey(const std::wstring& name) override {
    if (name != L"Attributes") return nullptr;
    // The key holds copies of the strings, so it may outlive the token.
    return new DataKey<ISpDataKey>({{L"Name", token_.name}, {L"Language", token_.language}, {L"Gender", L"Female"}});
  }
  ComVoiceToken token_;
};

// Walks a copy of the list forwards once; the position cannot be reset.
class Tokens final : public Com<IEnumSpObjectTokens, &IID_IEnumSpObjectTokens> {
 public:
  explicit Tokens(std::vector<ComVoiceToken> tokens) : tokens_(std::move(tokens)) {}
  // With five tokens and a count of 2, the calls give 2, 2 and then 1; the last answers S_FALSE,
  // and so do later ones, with none fetched.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, ISpObjectToken** out, ULONG* fetched) override {
    ULONG n = 0;
    for (; n < count && next_ < tokens_.size(); ++n) out[n] = new Token(tokens_[next_++]);
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  // The whole number of tokens, not those still to come.
  HRESULT STDMETHODCALLTYPE GetCount(ULONG* count) override {
    *count = static_cast<ULONG>(tokens_.size());
    return S_OK;
  }
  KORALI_NOT_USED(Skip, ULONG)
  KORALI_NOT_USED(Reset)
  KORALI_NOT_USED(Clone, IEnumSpObjectTokens**)
  KORALI_NOT_USED(Item, ULONG, ISpObjectToken**)

 private:
  std::vector<ComVoiceToken> tokens_;
  std::size_t next_ = 0;
};

// The voices' category, as a voice token gives it.
class Category final : public DataKey<ISpObjectTokenCategory, &IID_ISpObjectTokenCategory> {
 public:
  // Both attribute filters are ignored: every token is listed in the order the test gave, so
  // choosing among them is left to the caller.
  HRESULT STDMETHODCALLTYPE EnumTokens(LPCWSTR, LPCWSTR, IEnumSpObjectTokens** out) override {
    std::lock_guard lock(current->mutex);
    *out = new Tokens(current->tokens);
    return S_OK;
  }
  KORALI_NOT_USED(SetId, LPCWSTR, WINBOOL)
  KORALI_NOT_USED(GetId, LPWSTR*)
  KORALI_NOT_USED(GetDataKey, SPDATAKEYLOCATION, ISpDataKey**)
  KORALI_NOT_USED(SetDefaultTokenId, LPCWSTR)
  KORALI_NOT_USED(GetDefaultTokenId, LPWSTR*)
};

// Defined after Category, which must be complete here and itself depends on Token through Tokens.
HRESULT Token::GetCategory(ISpObjectTokenCategory** category) {
  *category = new Category;
  return S_OK;
}

// Gives an empty name for a null token, a token without attributes or one without a name.
// GetStringValue nulls the value before it looks, and CoTaskMemFree accepts null, so the missing
// case needs no branch of its own.
std::wstring nameOf(ISpObjectToken* token) {
  ISpDataKey* attributes = nullptr;
  if (!token || FAILED(token->OpenKey(L"Attributes", &attributes))) return L"";
  wchar_t* value = nullptr;
  attributes->GetStringValue(L"Name", &value);
  attributes->Release();
  std::wstring name = value ? value : L"";
  CoTaskMemFree(value);
  return name;
}

// The voice: texts queue and are spoken one after another on the voice's own thread.
class Voice final : public Com<ISpVoice, &IID_ISpNotifySource, &IID_ISpEventSource, &IID_ISpVoice> {
 public:
  explicit Voice(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
    // The new thread first waits for this lock, so it cannot run its loop before worker_ is
    // assigned.
    std::lock_guard lock(shared_->mutex);
    ++shared_->voicesAlive;
    worker_ = std::thread([this] { speak(); });
  }
  ~Voice() override {
    {
      // The flag changes under the lock so that the worker cannot miss it between testing its
      // condition and going to sleep. Texts still queued are dropped.
      std::lock_guard lock(shared_->mutex);
      quitting_ = true;
      --shared_->voicesAlive;
      shared_->speaking = 0;
    }
    changed_.notify_all();
    // The worker uses the members and may still set the notify event, so it must be gone before
    // the handle is closed and the members are destroyed.
    worker_.join();
    if (notify_) CloseHandle(notify_);
  }

  HRESULT STDMETHODCALLTYPE SetNotifyWin32Event() override {
    std::lock_guard lock(shared_->mutex);
    // An auto-reset event, created once and owned by the voice. Several raised events may leave it
    // set just once, so a woken reader should call GetEvents until nothing is left.
    if (!notify_) notify_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return notify_ ? S_OK : E_FAIL;
  }
  HANDLE STDMETHODCALLTYPE GetNotifyEventHandle() override { return notify_; }
  HRESULT STDMETHODCALLTYPE SetInterest(ULONGLONG interest, ULONGLONG queued) override {
    std::lock_guard lock(shared_->mutex);
    // Only events in both masks are kept. Before the first call the mask is 0 and nothing is
    // queued.
    interest_ = interest & queued;
    return S_OK;
  }
  // Never waits for events: it hands over what is queued, oldest first, and answers S_FALSE when
  // that is less than asked.
  HRESULT STDMETHODCALLTYPE GetEvents(ULONG count, SPEVENT* out, ULONG* fetched) override {
    std::lock_guard lock(shared_->mutex);
    ULONG n = 0;
    for (; n < count && !events_.empty(); ++n) {
      out[n] = events_.front();
      events_.pop_front();
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE SetVoice(ISpObjectToken* token) override {
    // Read before locking, so that no call into the token's code runs with the mutex held.
    const std::wstring name = nameOf(token);
    std::lock_guard lock(shared_->mutex);
    shared_->voice = name;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetRate(LONG rate) override {
    // A refused rate leaves the earlier one in force; lengthOf counts on this range.
    if (rate < -10 || rate > 10) return E_INVALIDARG;
    std::lock_guard lock(shared_->mutex);
    shared_->rate = rate;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRate(LONG* rate) override {
    std::lock_guard lock(shared_->mutex);
    *rate = shared_->rate;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetVolume(USHORT) override {
    std::lock_guard lock(shared_->mutex);
    // Only the fact of the call is kept, not the level.
    shared_->volumeSet = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Speak(LPCWSTR text, DWORD flags, ULONG* stream) override {
    std::unique_lock lock(shared_->mutex);
    // Tested first, so a failing Speak neither purges nor records its text.
    if (shared_->fault == ComVoiceFault::speakFails) return E_FAIL;
    // Comes before the null test because a purge without text is how a caller silences the voice.
    // Such a call counts as a purge but adds no text.
    if (flags & SPF_PURGEBEFORESPEAK) purge(lock);
    if (!text) return S_OK;
    // Numbers start at 1, so a lastEnded_ of 0 means that no text has ended yet.
    const ULONG id = ++lastStream_;
    shared_->texts.push_back({text, flags, shared_->voice, shared_->rate});
    // The rate is fixed as the text is queued; a later SetRate affects only later texts.
    queue_.push_back({id, std::wcslen(text), shared_->rate});
    ++shared_->speaking;
    changed_.notify_all();
    if (stream) *stream = id;
    // The wait frees the lock for the worker. Texts end in number order, so a later number also
    // satisfies it, which covers a text dropped by a purge. After 30 seconds it returns S_OK all
    // the same, so a voice that never ends its texts cannot hang a synchronous caller for good.
    if (!(flags & SPF_ASYNC)) changed_.wait_for(lock, std::chrono::seconds(30), [&] { return lastEnded_ >= id; });
    return S_OK;
  }

  KORALI_NOT_USED(SetNotifySink, ISpNotifySink*)
  KORALI_NOT_USED(SetNotifyWindowMessage, HWND, UINT, WPARAM, LPARAM)
  KORALI_NOT_USED(SetNotifyCallbackFunction, SPNOTIFYCALLBACK*, WPARAM, LPARAM)
  KORALI_NOT_USED(SetNotifyCallbackInterface, ISpNotifyCallback*, WPARAM, LPARAM)
  KORALI_NOT_USED(WaitForNotifyEvent, DWORD)
  KORALI_NOT_USED(GetInfo, SPEVENTSOURCEINFO*)
  KORALI_NOT_USED(SetOutput, IUnknown*, WINBOOL)
  KORALI_NOT_USED(GetOutputObjectToken, ISpObjectToken**)
  KORALI_NOT_USED(GetOutputStream, ISpStreamFormat**)
  KORALI_NOT_USED(Pause)
  KORALI_NOT_USED(Resume)
  // The voice set, else the first installed, as the system's voice starts with its default.
  HRESULT STDMETHODCALLTYPE GetVoice(ISpObjectToken** token) override {
    std::lock_guard lock(shared_->mutex);
    *token = nullptr;
    if (shared_->tokens.empty()) return SPERR_NOT_FOUND;
    auto chosen = shared_->tokens.front();
    // A name that no token bears leaves the first one chosen; among equal names the last wins.
    for (const auto& t : shared_->tokens)
      if (t.name == shared_->voice) chosen = t;
    *token = new Token(chosen);
    return S_OK;
  }
  KORALI_NOT_USED(SpeakStream, IStream*, DWORD, ULONG*)
  KORALI_NOT_USED(GetStatus, SPVOICESTATUS*, LPWSTR*)
  KORALI_NOT_USED(Skip, LPCWSTR, LONG, ULONG*)
  KORALI_NOT_USED(SetPriority, SPVPRIORITY)
  KORALI_NOT_USED(GetPriority, SPVPRIORITY*)
  KORALI_NOT_USED(SetAlertBoundary, SPEVENTENUM)
  KORALI_NOT_USED(GetAlertBoundary, SPEVENTENUM*)
  KORALI_NOT_USED(GetVolume, USHORT*)
  KORALI_NOT_USED(WaitUntilDone, ULONG)
  KORALI_NOT_USED(SetSyncSpeakTimeout, ULONG)
  KORALI_NOT_USED(GetSyncSpeakTimeout, ULONG*)
  HANDLE STDMETHODCALLTYPE SpeakCompleteEvent() override { return nullptr; }
  KORALI_NOT_USED(IsUISupported, LPCWSTR, void*, ULONG, WINBOOL*)
  KORALI_NOT_USED(DisplayUI, HWND, LPCWSTR, LPCWSTR, void*, ULONG)

 private:
  struct Stream {
    ULONG id;
    std::size_t length;
    long rate;
  };

  // About a fast reader's pace: 10 ms a character at the normal rate, three times slower or
  // faster at -10 and 10.
  static Clock::duration lengthOf(const Stream& s) {
    // For 20 characters: 200 ms at rate 0, 600 ms at -10 and about 67 ms at 10.
    const double ms = 10.0 * static_cast<double>(s.length) * std::pow(3.0, -s.rate / 10.0);
    return std::chrono::microseconds(static_cast<long>(ms * 1000.0));
  }

  // With the lock held: an event the voice was asked to queue, and the notify event set.
  void raise(SPEVENTENUM id, ULONG stream) {
    // The mask has one bit for each event number: with only bits 1 and 2 set, stream start and end
    // pass and a word boundary, number 5, is dropped.
    if (!((interest_ >> id) & 1u)) return;
    SPEVENT event{};
    event.eEventId = id;
    // Tells the receiver that the event carries no data to free.
    event.elParamType = SPET_LPARAM_IS_UNDEFINED;
    event.ulStreamNum = stream;
    events_.push_back(event);
    if (notify_) SetEvent(notify_);
  }

  // With the lock held: the queued texts dropped, and the one sounding ended before Speak
  // goes on, as the system's voice does (a voice that never ends its texts drops it unended).
  void purge(std::unique_lock<std::mutex>& lock) {
    ++shared_->purges;
    // The sounding text is no longer in the queue and is left to the worker. With one sounding and
    // two queued, the count goes from 3 to 1 here and to 0 when the worker ends it. Dropped texts
    // raise no events.
    shared_->speaking -= static_cast<int>(queue_.size());
    queue_.clear();
    // That worker waits only for quitting_, so waiting for the sounding text to end would never
    // finish.
    if (shared_->fault == ComVoiceFault::neverEnds) return;
    purging_ = true;
    changed_.notify_all();
    // Lets go of the lock so that the worker can wake, raise the end event and clear sounding_;
    // the old text's end is thus queued before the new text's start. Returns at once if nothing
    // sounds.
    changed_.wait(lock, [&] { return !sounding_; });
    purging_ = false;
  }

  // The worker's loop. It holds the lock throughout except inside the waits, so other threads see
  // a text either queued, sounding or ended, never halfway between.
  void speak() {
    std::unique_lock lock(shared_->mutex);
    for (;;) {
      changed_.wait(lock, [&] { return quitting_ || !queue_.empty(); });
      // Tested before the queue is touched, so a released voice does not start its remaining
      // texts.
      if (quitting_) return;
      const Stream s = queue_.front();
      queue_.pop_front();
      sounding_ = true;
      // Start and a single word event come together, before any time has passed, whatever the
      // number of words.
      raise(SPEI_START_INPUT_STREAM, s.id);
      raise(SPEI_WORD_BOUNDARY, s.id);
      if (shared_->fault == ComVoiceFault::neverEnds) {
        // sounding_ stays true and later texts stay queued until the voice is destroyed.
        changed_.wait(lock, [&] { return quitting_; });
        return;
      }
      // The deadline is fixed once, so a wake-up caused by another Speak neither shortens nor
      // prolongs the text; only a purge or the destructor cuts it.
      changed_.wait_until(lock, Clock::now() + lengthOf(s), [&] { return quitting_ || purging_; });
      // Raised for a text cut short as well, so each text that started here also gets its end.
      raise(SPEI_END_INPUT_STREAM, s.id);
      lastEnded_ = s.id;
      sounding_ = false;
      --shared_->speaking;
      // Wakes a synchronous Speak waiting for lastEnded_ and a purge waiting for sounding_.
      changed_.notify_all();
    }
  }

  std::shared_ptr<Shared> shared_;
  // Shared by the worker, purge and synchronous Speak, each with its own condition; hence
  // notify_all, as notify_one could wake the wrong one.
  std::condition_variable changed_;
  std::deque<Stream> queue_;
  std::deque<SPEVENT> events_;
  ULONGLONG interest_ = 0;
  HANDLE notify_ = nullptr;
  ULONG lastStream_ = 0;
  ULONG lastEnded_ = 0;
  bool sounding_ = false;
  bool purging_ = false;
  bool quitting_ = false;
  std::thread worker_;
};

// Both runtimes' voice classes are "installed".
HRESULT create(REFCLSID classId, REFIID interfaceId, void** object) {
  *object = nullptr;
  // A class identifier takes 38 characters with its braces, 39 with the zero.
  wchar_t name[40] = {};
  StringFromGUID2(classId, name, 40);
  // StringFromGUID2 writes upper-case digits, so these strings must be upper case too.
  if (std::wcscmp(name, L"{96749377-3391-11D2-9EE3-00C04F797396}") != 0 &&
      std::wcscmp(name, L"{D941651C-44E6-4C17-BADF-C36826FC3424}") != 0) {
    return REGDB_E_CLASSNOTREG;
  }
  {
    // Locked in a block of its own: Voice's constructor takes the same mutex, which is not
    // recursive, and would deadlock if it were still held.
    std::lock_guard lock(current->mutex);
    current->voiceClass = name;
  }
  IUnknown* made = static_cast<ISpVoice*>(new Voice(current));
  const HRESULT result = made->QueryInterface(interfaceId, object);
  // Drops the creator's reference. After a successful query the caller is left as sole owner;
  // after a failed one this destroys the voice and joins its thread.
  made->Release();
  return result;
}

// What the test reads, under the fake's lock.
template <typename Read>
auto withLock(Read read) {
  // The result is returned by value, so no reference to the shared state gets out from under the
  // lock.
  std::lock_guard lock(current->mutex);
  return read(*current);
}

}  // namespace

std::vector<ComVoiceToken> usualComVoices() {
  // The languages are hexadecimal: 416 is Brazilian Portuguese, 816 that of Portugal. One voice
  // has both, so comparing the whole attribute with 416 would miss it.
  return {{L"Microsoft David Desktop", L"409"},
          {L"Microsoft Maria Desktop", L"416"},
          {L"Microsoft Helia Desktop", L"816"},
          {L"Microsoft Daniel", L"416;816"},
          {L"Microsoft Zira Desktop", L"409"}};
}

FakeComVoice::FakeComVoice(std::vector<ComVoiceToken> tokens, ComVoiceFault fault) {
  // A fresh block for each fake, filled before the factory is installed, because create relies on
  // it.
  current = std::make_shared<Shared>();
  current->tokens = std::move(tokens);
  current->fault = fault;
  platform::speechd::setObjectFactory(create);
}

FakeComVoice::~FakeComVoice() {
  // The factory goes first, so that create is no longer called once the block is dropped. A voice
  // still held keeps the block alive for itself.
  platform::speechd::setObjectFactory(nullptr);
  current.reset();
}

std::vector<ComVoiceText> FakeComVoice::texts() const { return withLock([](const Shared& s) { return s.texts; }); }

int FakeComVoice::purges() const { return withLock([](const Shared& s) { return s.purges; }); }

int FakeComVoice::speaking() const { return withLock([](const Shared& s) { return s.speaking; }); }

std::wstring FakeComVoice::voice() const { return withLock([](const Shared& s) { return s.voice; }); }

long FakeComVoice::rate() const { return withLock([](const Shared& s) { return s.rate; }); }

bool FakeComVoice::volumeSet() const { return withLock([](const Shared& s) { return s.volumeSet; }); }

std::wstring FakeComVoice::voiceClass() const { return withLock([](const Shared& s) { return s.voiceClass; }); }

// The destructor lowers this before joining the worker, so 0 can be seen slightly before the
// thread has finished.
int FakeComVoice::voicesAlive() const { return withLock([](const Shared& s) { return s.voicesAlive; }); }

namespace {

// The fake voice as the service of the SAPI 5 voice's common cases: it is there at once.
class ComService final : public SystemVoiceService {
 public:
  bool ready() const override { return true; }
  // Counts texts as they are accepted, including any later purged.
  int textsSpoken() const override { return static_cast<int>(voice_.texts().size()); }
  // Nothing to do: the factory serves the whole process, whatever the configuration folder.
  void serve(const std::string&) const override {}

 private:
  // Installs the factory for as long as the service lives, so a test must not create a second
  // FakeComVoice beside it.
  FakeComVoice voice_;
};

}  // namespace

// The speech-dispatcher helper defines the same function, so a test program links one or the other
// and the common cases run unchanged.
std::unique_ptr<SystemVoiceService> startSystemVoiceService() { return std::make_unique<ComService>(); }

}  // namespace korali::testing
