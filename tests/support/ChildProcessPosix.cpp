// ChildProcess with posix_spawn, pipes and signals.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/support/ChildProcess.h"

extern char** environ;

namespace korali::testing {

// The strings and fedInput are set before start, the rest by it. -1 stands for no process or no
// open descriptor, and pid returns to -1 once the child has been waited for, since the system may
// then give its number to another process.
struct ChildProcess::System {
  std::string errors, inputFile, outputFile;
  bool fedInput = false;
  pid_t pid = -1;
  int output = -1;
  int input = -1;
};

namespace {

// Setting -1 makes a second close of the same descriptor do nothing.
void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool sameName(const std::string& entry, const std::string& change) {
  const std::size_t name = change.find('=');
  // The name ends at the change's first "=", or is the whole change when there is none. The "="
  // added back keeps "PATH" from matching "PATHEXT=...".
  const std::string prefix = change.substr(0, name) + "=";
  return entry.compare(0, prefix.size(), prefix) == 0;
}

// The test's environment with the changes made; the storage of the strings the pointers name.
std::vector<std::string> changedEnvironment(const EnvironmentChanges& changes) {
  std::vector<std::string> env;
  // A bare name is not added here, but it still drops the inherited entry in the loop below, which
  // is how a variable is removed.
  for (const std::string& change : changes)
    if (change.find('=') != std::string::npos) env.push_back(change);
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool changed = false;
    for (const std::string& change : changes) changed = changed || sameName(entry, change);
    if (!changed) env.push_back(entry);
  }
  return env;
}

}  // namespace

std::string programText(std::string bytes) { return bytes; }

std::string thisProgram() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

ChildProcess::ChildProcess() : system_(std::make_unique<System>()) {}
ChildProcess::~ChildProcess() { stop(); }

void ChildProcess::silenceErrors() { errorsTo("/dev/null"); }
void ChildProcess::errorsTo(const std::string& path) { system_->errors = path; }
void ChildProcess::takeInput() {
  system_->fedInput = true;
  // Writing to a pipe whose reader has gone raises SIGPIPE, which would end the test program. Once
  // ignored, the write fails instead and writeInput returns false.
  signal(SIGPIPE, SIG_IGN);
}
void ChildProcess::inputFrom(const std::string& path) { system_->inputFile = path; }
void ChildProcess::outputTo(const std::string& path) { system_->outputFile = path; }

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args,
                         const EnvironmentChanges& environment) {
  System& s = *system_;
  int out[2] = {-1, -1}, in[2] = {-1, -1};
  const bool pipeOutput = s.outputFile.empty();
  // Close-on-exec leaves the child only the copies made by dup2. If it also kept the writing end
  // of its own input, it would never see that input end.
  if ((pipeOutput && pipe2(out, O_CLOEXEC) != 0) || (s.fedInput && pipe2(in, O_CLOEXEC) != 0)) {
    for (int* fd : {&out[0], &out[1], &in[0], &in[1]}) closeFd(*fd);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipeOutput) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, s.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (s.fedInput) {
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, s.inputFile.empty() ? "/dev/null" : s.inputFile.c_str(), O_RDONLY, 0);
  }
  // With no path set, the child writes its errors where the test does.
  if (!s.errors.empty()) posix_spawn_file_actions_addopen(&actions, 2, s.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // envp only points into these strings, so env has to live until the spawn call returns.
  std::vector<std::string> env = changedEnvironment(environment);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // A bare name is looked up on the path, as a shell would.
  const bool onPath = program.find('/') == std::string::npos;
  const int failed = (onPath ? posix_spawnp : posix_spawn)(&s.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies of these ends. While the test held the writing end open, reading
  // would not report the end of output after the child exits.
  closeFd(out[1]);
  closeFd(in[0]);
  s.input = in[1];
  s.output = out[0];
  // Output sent to a file cannot be read here, so readSome returns false at once.
  outputEnded_ = !pipeOutput;
  buffer_.clear();
  if (failed != 0) {
    closeFd(s.output);
    closeFd(s.input);
    s.pid = -1;
    return false;
  }
  return true;
}

bool ChildProcess::writeInput(const std::string& text) {
  const int fd = system_->input;
  std::size_t done = 0;
  while (fd >= 0 && done < text.size()) {
    // A pipe may take only part of the text, so the loop goes on from what was written.
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return fd >= 0;
}

void ChildProcess::closeInput() { closeFd(system_->input); }

bool ChildProcess::readSome(std::string& into, std::chrono::milliseconds wait) {
  if (outputEnded_) return false;
  pollfd entry{system_->output, POLLIN, 0};
  // A timeout leaves outputEnded_ false, which lets driveProgram tell a silent program from one
  // that closed its output.
  if (poll(&entry, 1, static_cast<int>(wait.count())) <= 0) return false;
  char chunk[4096];
  const ssize_t n = read(system_->output, chunk, sizeof chunk);
  if (n <= 0) {
    outputEnded_ = true;
    return false;
  }
  into.append(chunk, static_cast<std::size_t>(n));
  return true;
}

bool ChildProcess::suspend() {
  int status = 0;
  const pid_t pid = system_->pid;
  // kill returns before the stop has taken effect. Waiting with WUNTRACED holds the caller until
  // the child has really stopped.
  return pid > 0 && kill(pid, SIGSTOP) == 0 && waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
}

void ChildProcess::resume() {
  if (system_->pid > 0) kill(system_->pid, SIGCONT);
}

bool ChildProcess::running() {
  System& s = *system_;
  if (s.pid > 0 && waitpid(s.pid, nullptr, WNOHANG) == s.pid) s.pid = -1;
  return s.pid > 0;
}

int ChildProcess::waitExit(std::chrono::milliseconds wait) {
  System& s = *system_;
  if (s.pid <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  int status = 0;
  pid_t ended = 0;
  // waitpid has no time limit of its own, so it is asked every 5 ms without blocking. It gives 0
  // as long as the child runs.
  while ((ended = waitpid(s.pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (ended == 0) {
    kill(s.pid, SIGKILL);
    // A killed child stays in the process table until it is waited for.
    waitpid(s.pid, nullptr, 0);
  }
  s.pid = -1;
  // Exit code 7 comes back as 7. A child ended by a signal, or killed above after the wait, gives
  // -1.
  return ended == 0 || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
}

void ChildProcess::stop() {
  System& s = *system_;
  // The destructor also comes here for a child that never started or was already waited for. Then
  // pid is -1, no signal is sent, and only open descriptors are closed.
  if (s.pid > 0) {
    kill(s.pid, SIGTERM);
    kill(s.pid, SIGCONT);  // a suspended program could not take the request
    // A program stuck in its shutdown is killed after five seconds, so no test hangs here.
    waitExit(std::chrono::seconds(5));
  }
  closeFd(s.output);
  closeFd(s.input);
}

}  // namespace korali::testing
