// ChildProcess with CreateProcess and anonymous pipes. Windows has no signal to ask a program to
// end, so stop terminates it; a pipe has no wait with a timeout, so a read polls it.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <thread>

#include "tests/support/ChildProcess.h"

namespace korali::testing {

struct ChildProcess::System {
  std::string errors, inputFile, outputFile;
  bool fedInput = false;
  HANDLE process = nullptr;
  HANDLE output = nullptr;
  HANDLE input = nullptr;
  bool heldReturn = false;  // a chunk ended in CR: whether it begins a CR LF shows with the next
};

namespace {

void closeHandle(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// One argument as the C run-time's parser reads it back: quotes around it, a quote escaped, and
// the backslashes before a quote (or the closing one) doubled.
std::string quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

std::string upper(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return name;
}

// The test's environment with the changes made, as the block CreateProcess takes: names are
// the same whatever their case, and the block is sorted by name.
std::string environmentBlock(const EnvironmentChanges& changes) {
  std::map<std::string, std::string> entries;  // upper-cased name -> "Name=value"
  if (char* strings = GetEnvironmentStringsA()) {
    for (const char* entry = strings; *entry; entry += std::strlen(entry) + 1) {
      const std::string text = entry;
      const std::size_t equals = text.find('=', 1);  // "=C:=C:\\..." entries start with '='
      if (equals != std::string::npos) entries[upper(text.substr(0, equals))] = text;
    }
    FreeEnvironmentStringsA(strings);
  }
  for (const std::string& change : changes) {
    const std::size_t equals = change.find('=');
    if (equals == std::string::npos) {
      entries.erase(upper(change));
    } else {
      entries[upper(change.substr(0, equals))] = change;
    }
  }
  std::string block;
  for (const auto& [name, entry] : entries) block += entry + '\0';
  return block + '\0';
}

HANDLE openInherited(const std::string& path, bool forWriting) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A pipe whose one end the child inherits (its read end when childReads) and the other the test keeps.
bool inheritedPipe(HANDLE& childEnd, HANDLE& ownEnd, bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 16)) return false;
  childEnd = childReads ? readEnd : writeEnd;
  ownEnd = childReads ? writeEnd : readEnd;
  SetHandleInformation(ownEnd, HANDLE_FLAG_INHERIT, 0);
  return true;
}

using ProcessCall = LONG(WINAPI*)(HANDLE);
// The system's own suspension of every thread of a process, which Wine has too.
bool callNtdll(const char* name, HANDLE process) {
  const auto call = reinterpret_cast<ProcessCall>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), name)));
  return process != nullptr && call != nullptr && call(process) == 0;
}

}  // namespace

std::string programText(std::string bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n') text += bytes[i];
  return text;
}

std::string thisProgram() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, n < sizeof path ? n : 0);
}

ChildProcess::ChildProcess() : system_(std::make_unique<System>()) {}
ChildProcess::~ChildProcess() { stop(); }

void ChildProcess::silenceErrors() { errorsTo("NUL"); }
void ChildProcess::errorsTo(const std::string& path) { system_->errors = path; }
void ChildProcess::takeInput() { system_->fedInput = true; }
void ChildProcess::inputFrom(const std::string& path) { system_->inputFile = path; }
void ChildProcess::outputTo(const std::string& path) { system_->outputFile = path; }

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args,
                         const EnvironmentChanges& environment) {
  System& s = *system_;
  HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr;
  bool ready = true;
  if (s.fedInput) {
    ready = inheritedPipe(childIn, s.input, true);
  } else {
    childIn = openInherited(s.inputFile.empty() ? "NUL" : s.inputFile, false);
  }
  if (s.outputFile.empty()) {
    ready = ready && inheritedPipe(childOut, s.output, false);
  } else {
    childOut = openInherited(s.outputFile, true);
  }
  if (!s.errors.empty()) {
    childErr = openInherited(s.errors, true);
  } else if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &childErr, 0,
                              TRUE, DUPLICATE_SAME_ACCESS)) {
    childErr = nullptr;  // the test has no standard error to share
  }
  std::string commandLine;
  for (const std::string& a : args) commandLine += (commandLine.empty() ? "" : " ") + quoted(a);
  std::string block = environmentBlock(environment);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childIn;
  startup.hStdOutput = childOut;
  startup.hStdError = childErr;
  PROCESS_INFORMATION started{};
  // Without an application name CreateProcess adds ".exe" to a program named without it.
  std::string name = program;
  if (name.size() < 4 || upper(name.substr(name.size() - 4)) != ".EXE") name += ".exe";
  std::replace(name.begin(), name.end(), '/', '\\');
  ready = ready && childIn != INVALID_HANDLE_VALUE && childOut != INVALID_HANDLE_VALUE &&
          CreateProcessA(name.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, block.data(), nullptr, &startup,
                         &started);
  for (HANDLE* h : {&childIn, &childOut, &childErr}) closeHandle(*h);
  buffer_.clear();
  outputEnded_ = !s.outputFile.empty();
  s.heldReturn = false;
  if (!ready) {
    closeHandle(s.input);
    closeHandle(s.output);
    return false;
  }
  CloseHandle(started.hThread);
  s.process = started.hProcess;
  return true;
}

bool ChildProcess::writeInput(const std::string& text) {
  std::size_t done = 0;
  while (system_->input != nullptr && done < text.size()) {
    DWORD n = 0;
    if (!WriteFile(system_->input, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr)) return false;
    done += n;
  }
  return system_->input != nullptr;
}

void ChildProcess::closeInput() { closeHandle(system_->input); }

bool ChildProcess::readSome(std::string& into, std::chrono::milliseconds wait) {
  if (outputEnded_) return false;
  System& s = *system_;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    DWORD available = 0;
    char chunk[4096];
    DWORD n = 0;
    if (!PeekNamedPipe(s.output, nullptr, 0, nullptr, &available, nullptr) ||
        (available > 0 && (!ReadFile(s.output, chunk, std::min<DWORD>(available, sizeof chunk), &n, nullptr) || n == 0))) {
      outputEnded_ = true;  // the program closed its end
      if (s.heldReturn) into += '\r';
      s.heldReturn = false;
      return false;
    }
    if (n > 0) {
      std::string text = (s.heldReturn ? "\r" : "") + std::string(chunk, n);
      s.heldReturn = text.back() == '\r';
      if (s.heldReturn) text.pop_back();
      into += programText(text);
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool ChildProcess::suspend() { return callNtdll("NtSuspendProcess", system_->process); }
void ChildProcess::resume() { callNtdll("NtResumeProcess", system_->process); }

bool ChildProcess::running() {
  return system_->process != nullptr && WaitForSingleObject(system_->process, 0) == WAIT_TIMEOUT;
}

int ChildProcess::waitExit(std::chrono::milliseconds wait) {
  System& s = *system_;
  if (s.process == nullptr) return -1;
  int code = -1;
  DWORD exitCode = 0;
  if (WaitForSingleObject(s.process, static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0 &&
      GetExitCodeProcess(s.process, &exitCode)) {
    code = static_cast<int>(exitCode);
  } else {
    TerminateProcess(s.process, 1);
    WaitForSingleObject(s.process, INFINITE);
  }
  closeHandle(s.process);
  return code;
}

void ChildProcess::stop() {
  System& s = *system_;
  if (s.process != nullptr) {
    resume();
    TerminateProcess(s.process, 1);
    waitExit(std::chrono::seconds(5));
  }
  closeHandle(s.output);
  closeHandle(s.input);
}

}  // namespace korali::testing
