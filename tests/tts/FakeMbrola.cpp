// A stand-in synthesizer library for the engine's tests. Every written pho line yields
// FAKE_MBROLA_SAMPLES samples (else 16 per millisecond of its duration) of a running count
// 1, 2, 3 ..., so a test can tell whether every sample arrived once and in order; with
// FAKE_MBROLA_SILENT_PAUSES set, a pause ("_...") yields that many zeros instead. Calls are
// appended to the file FAKE_MBROLA_LOG; a write of the phoneme FAKE_MBROLA_FAIL_WRITE, or
// the read after a line of FAKE_MBROLA_FAIL_READ, fails; init fails without a voice file
// or with FAKE_MBROLA_FAIL_INIT set.
// A line is logged as "write" and the line without its CR LF. Built once more without appendf0_Phone (FAKE_MBROLA_INCOMPLETE).
// Its entry points are the real library's declarations, with their calling convention.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "synth/Mbrola.h"

namespace {

struct Run {
  long count;
  bool silent;
};
std::deque<Run> pending;  // samples not read yet
int nextSample = 1;
bool failNextRead = false;

const char* setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void logCall(const std::string& text) {
  if (std::FILE* log = std::fopen(setting("FAKE_MBROLA_LOG"), "ab")) {
    std::fprintf(log, "%s\n", text.c_str());
    std::fclose(log);
  }
}

std::string phonemeOf(const char* line) {
  std::string name;
  while (*line != '\0' && *line != ' ' && *line != '\r') name += *line++;
  return name;
}

}  // namespace

extern "C" {

int MBR_CALL init_MBR(const char* path) {
  logCall(std::string("init ") + path);
  pending.clear();
  std::FILE* voice = std::fopen(path, "rb");
  if (voice == nullptr) return -1;
  std::fclose(voice);
  return *setting("FAKE_MBROLA_FAIL_INIT") != '\0' ? -1 : 0;
}
int MBR_CALL init_rename_MBR(const char*, const char*, const char*) { return 0; }

int MBR_CALL write_MBR(const char* line) {
  std::string text(line);
  const bool terminated = text.ends_with("\r\n");
  if (terminated) text.resize(text.size() - 2);
  logCall((terminated ? "write " : "write without CR LF ") + text);
  const std::string phoneme = phonemeOf(line);
  if (phoneme == setting("FAKE_MBROLA_FAIL_WRITE")) return -1;
  failNextRead = phoneme == setting("FAKE_MBROLA_FAIL_READ");
  if (phoneme.empty() || phoneme[0] == ';') return 1;
  const char* fixed = setting("FAKE_MBROLA_SAMPLES");
  const long count = *fixed != '\0' ? std::atol(fixed) : 16 * std::atol(line + phoneme.size());
  pending.push_back({count, phoneme[0] == '_' && *setting("FAKE_MBROLA_SILENT_PAUSES") != '\0'});
  return 1;
}

int MBR_CALL flush_MBR() {
  logCall("flush");
  return 1;
}

int MBR_CALL read_MBR(short* samples, int maxCount) {
  if (failNextRead) {
    failNextRead = false;
    logCall("read failed");
    return -1;
  }
  int count = 0;
  while (count < maxCount && !pending.empty()) {
    Run& run = pending.front();
    for (; run.count > 0 && count < maxCount; --run.count, ++count) {
      samples[count] = static_cast<std::int16_t>(run.silent ? 0 : nextSample);
      if (!run.silent) nextSample = nextSample % 30000 + 1;
    }
    if (run.count == 0) pending.pop_front();
  }
  return count;
}

int MBR_CALL readtype_MBR(void*, int, int) { return 0; }
void MBR_CALL close_MBR() { logCall("close"); }
int MBR_CALL reset_MBR() {
  logCall("reset");
  pending.clear();
  return 0;
}
int MBR_CALL lastError_MBR() { return 0; }
int MBR_CALL lastErrorStr_MBR(char* buffer, int length) {
  if (length > 0) buffer[0] = '\0';
  return 0;
}
void MBR_CALL setNoError_MBR(int value) { logCall("setNoError " + std::to_string(value)); }
int MBR_CALL getNoError_MBR() { return 0; }
void MBR_CALL setFreq_MBR(int) {}
int MBR_CALL getFreq_MBR() { return 16000; }
void MBR_CALL setVolumeRatio_MBR(float) {}
float MBR_CALL getVolumeRatio_MBR() { return 1.0f; }
int MBR_CALL getVersion_MBR(char* buffer, int length) { return lastErrorStr_MBR(buffer, length); }
int MBR_CALL getDatabaseInfo_MBR(char* buffer, int length, int) { return lastErrorStr_MBR(buffer, length); }
void MBR_CALL setParser_MBR(MbrPhoneSource, void*) {}
MbrPhone* MBR_CALL init_Phone(const char*, float) { return nullptr; }
void MBR_CALL reset_Phone(MbrPhone*) {}
void MBR_CALL close_Phone(MbrPhone*) {}
#ifndef FAKE_MBROLA_INCOMPLETE
int MBR_CALL appendf0_Phone(MbrPhone*, float, float) { return 0; }
#endif

}  // extern "C"
