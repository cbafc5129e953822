// Programs the tests start: one run to its end with its input, output, errors and exit code
// (runProgram), a program driven as a user at a pipe drives it (driveProgram), or one the test
// starts, feeds, reads line by line and stops itself (ChildProcess). The same calls on Linux and
// on Windows; a program path without ".exe" finds the Windows program of that name, and what a
// Windows program writes reads with its CR LF line ends as LF, so one expectation holds on both.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korali::testing {

// Changes to the environment a program starts with, beside the test's own: "NAME=value" sets
// a variable, a bare "NAME" removes it.
using EnvironmentChanges = std::vector<std::string>;

// A program's output as the tests compare it: on Windows, CR LF line ends become LF.
std::string programText(std::string bytes);

// The path of a program of this build (the test environment's KORALI_BIN_DIR).
std::string buildProgram(const std::string& name);
// A program's file name on this system: "tactimo" is tactimo.exe on Windows.
std::string programFileName(const std::string& name);
// Arguments written as one line: its blank-separated words, with no quoting.
std::vector<std::string> words(const std::string& line);

class ChildProcess {
 public:
  ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Where standard error of the next start goes: nowhere (a chatty program), or into a file.
  void silenceErrors();
  void errorsTo(const std::string& path);
  // Standard input of the next start is a pipe that writeInput feeds (else it is empty).
  void takeInput();
  // Standard input and output of the next start are files instead of pipes.
  void inputFrom(const std::string& path);
  void outputTo(const std::string& path);

  // Starts program with the arguments (argv[0] included).
  bool start(const std::string& program, const std::vector<std::string>& args,
             const EnvironmentChanges& environment = {});

  // A child that has ended fails the write instead of killing the test.
  bool writeInput(const std::string& text);
  void closeInput();
  // Appends what the program wrote next; false at the end of its output (outputEnded) or when
  // nothing came within the wait.
  bool readSome(std::string& into, std::chrono::milliseconds wait);
  bool outputEnded() const { return outputEnded_; }
  // The next line of standard output (without "\n"); false when none came within the wait.
  bool readLine(std::string& line, std::chrono::milliseconds wait = std::chrono::seconds(10));

  // Stops the program until resume, so that what happens meanwhile waits for it.
  bool suspend();
  void resume();

  bool running();
  // Exit code once the program ended by itself; -1 when it was killed, or still runs after the
  // wait (it is then killed).
  int waitExit(std::chrono::milliseconds wait = std::chrono::minutes(5));
  // Asks the program to end, and kills it when it has not within five seconds.
  void stop();

  struct System;  // the operating system's handles

 private:
  std::unique_ptr<System> system_;
  std::string buffer_;
  bool outputEnded_ = false;
};

struct ProgramRun {
  int exitCode = -1;  // -1: it did not start, was killed, or did not end by itself
  std::string output;
  std::string errors;
};

// Runs program with the arguments (argv[0] not included), `input` as its standard input, and
// waits for its end; one still running after five minutes is killed.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& input = "", const EnvironmentChanges& environment = {});

// The test program that is running.
std::string thisProgram();

// Runs `work` in a fresh copy of this test program, for code that may run only once per process:
// the current test starts again in a child, where this call runs `work` and ends the child with
// its result as the output (exit code 0); here it returns what the child gave. One call per test:
// the child stops at the first.
ProgramRun runInChild(const std::function<std::string()>& work);

struct DrivenProgram {
  std::string output;  // all it wrote on standard output
  int exitCode = -1;   // -1: it did not start, or did not end by itself
};

// Runs `program` (with the test's environment), writes `input` to it, and after every chunk of
// output calls `onOutput(output, child)`, which may type more with child.writeInput. The input
// closes after `input` unless `keepInput`, then when the output ends. A program silent for 60 s
// is killed, so that a hang fails the test instead of hanging it.
template <typename OnOutput>
DrivenProgram driveProgram(const std::string& program, const std::string& input, bool keepInput,
                           OnOutput onOutput) {
  DrivenProgram run;
  ChildProcess child;
  child.takeInput();
  if (!child.start(program, {program})) return run;
  child.writeInput(input);
  if (!keepInput) child.closeInput();
  bool silent = false;
  for (;;) {
    const std::size_t before = run.output.size();
    if (!child.readSome(run.output, std::chrono::seconds(60))) {
      silent = !child.outputEnded();
      break;
    }
    if (run.output.size() > before) onOutput(run.output, child);
  }
  child.closeInput();
  if (silent) child.stop();
  run.exitCode = silent ? -1 : child.waitExit();
  return run;
}

}  // namespace korali::testing
