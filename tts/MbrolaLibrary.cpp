/*
 * Finds the synthesizer library, loads it and resolves its functions by name. The handle, the raw
 * addresses and the typed calls are module state without a lock: loadMbrola fills them and
 * unloadMbrola clears them together. Use mbrola() only between a successful load and the unload,
 * as its pointers are null otherwise.
 */
#include "tts/MbrolaLibrary.h"

#include <array>

#include "platform/system/Library.h"
#include "platform/system/Paths.h"
#include "platform/system/Text.h"

namespace korali::tts {
namespace {

// entries[i] holds the address of name i, so both arrays share this order. A name added here
// becomes a condition for loading.
constexpr std::array<const char*, 23> kEntryPoints = {
    "init_MBR",         "init_rename_MBR",  "write_MBR",          "flush_MBR",          "read_MBR",
    "readtype_MBR",     "close_MBR",        "reset_MBR",          "lastError_MBR",      "lastErrorStr_MBR",
    "setNoError_MBR",   "getNoError_MBR",   "setFreq_MBR",        "getFreq_MBR",        "setVolumeRatio_MBR",
    "getVolumeRatio_MBR", "getVersion_MBR", "getDatabaseInfo_MBR", "setParser_MBR",     "init_Phone",
    "reset_Phone",      "close_Phone",      "appendf0_Phone"};

platform::LibraryHandle library = nullptr;
std::array<void*, kEntryPoints.size()> entries{};
MbrolaCalls calls{};

// Function is deduced from the target, and the cast is unchecked, so the declaration in
// MbrolaCalls must match the library's real signature. A name not in kEntryPoints leaves the
// target null.
template <typename Function>
void bind(Function& target, const char* name) {
  for (std::size_t i = 0; i < kEntryPoints.size(); ++i) {
    if (std::string_view(kEntryPoints[i]) == name) target = reinterpret_cast<Function>(entries[i]);
  }
}

bool hasLibrary(const std::string& folder) { return platform::fileExists(platform::libraryFile(folder, "mbrola")); }

// The result is false in every case, so that loadMbrola can report and fail in one return
// statement.
bool refuse(std::string* why, const std::string& file, std::string_view utf8Reason) {
  if (why != nullptr) {
    *why = platform::cp1252("o sintetizador ") + platform::utf8ToCp1252(platform::hostPath(file)) +
           platform::cp1252(utf8Reason);
  }
  return false;
}

}  // namespace

std::string ttsFolder() {
  std::string folder = platform::executablePath();
  // Without a separator find_last_of gives npos; the limit turns that into an erase of nothing,
  // where npos itself would throw.
  folder.erase(std::min(folder.size(), folder.find_last_of("\\/")));
  // The second test sees the folder as the first one left it: the program's folder if the library
  // is there, otherwise its subfolder.
  if (!hasLibrary(folder)) folder += "\\sabiatts";
  if (!hasLibrary(folder)) folder = "\\lumira\\sabiatts";
  return folder;
}

bool loadMbrola(std::string* why) {
  const std::string file = platform::libraryFile(ttsFolder(), "mbrola");
  library = platform::loadLibrary(file);
  if (library == nullptr) {
    return refuse(why, file,
                  platform::fileExists(file) ? " não pôde ser carregado: está danificado ou não é uma biblioteca deste sistema"
                                             : " não existe");
  }
  for (std::size_t i = 0; i < kEntryPoints.size(); ++i) {
    entries[i] = platform::librarySymbol(library, kEntryPoints[i]);
    if (entries[i] == nullptr) {
      // Unloading resets the handle, so mbrolaLoaded() does not report a half-resolved library as
      // loaded.
      unloadMbrola();
      return refuse(why, file, std::string(" não tem a função ") + kEntryPoints[i]);
    }
  }
  bind(calls.init, "init_MBR");
  bind(calls.write, "write_MBR");
  bind(calls.flush, "flush_MBR");
  bind(calls.read, "read_MBR");
  bind(calls.close, "close_MBR");
  bind(calls.reset, "reset_MBR");
  bind(calls.setNoError, "setNoError_MBR");
  bind(calls.lastErrorText, "lastErrorStr_MBR");
  return true;
}

void unloadMbrola() {
  platform::freeLibrary(library);
  library = nullptr;
  // These addresses point into the freed library, so they must not outlive it. References from
  // mbrola() stay valid but now show null pointers.
  entries = {};
  calls = {};
}

bool mbrolaLoaded() { return library != nullptr; }

const MbrolaCalls& mbrola() { return calls; }

}  // namespace korali::tts
