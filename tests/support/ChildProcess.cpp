// What ChildProcess does the same way on every system; ChildProcessPosix.cpp and
// ChildProcessWin32.cpp hold the rest.
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"

namespace korali::testing {

std::string buildProgram(const std::string& name) {
  // Without the variable this gives "./name", whose slash keeps ChildProcess::start on POSIX from
  // searching the path.
  return environmentValue("KORALI_BIN_DIR").value_or(".") + "/" + name;
}

std::string programFileName(const std::string& name) {
#ifdef _WIN32
  return name + ".exe";
#else
  return name;
#endif
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

bool ChildProcess::readLine(std::string& line, std::chrono::milliseconds wait) {
  // One deadline covers the whole call, so output that trickles in without a line end cannot
  // stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Looked for before the time is checked, so a line already buffered is returned even with no
    // wait left. From "a\nb" the call gives "a" and keeps "b" for the next one.
    if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
      line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !readSome(buffer_, left)) return false;
  }
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& input, const EnvironmentChanges& environment) {
  // Files, not pipes: the program never waits for the test to read one stream while it writes the other.
  TempFolder folder{"run"};
  ProgramRun run;
  // A run returned early keeps its exit code of -1.
  if (!folder.created()) return run;
  ChildProcess child;
  child.inputFrom(folder.write("input", input));
  child.outputTo(folder.file("output"));
  child.errorsTo(folder.file("errors"));
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  if (!child.start(program, args, environment)) return run;
  run.exitCode = child.waitExit();
  run.output = programText(folder.read("output"));
  run.errors = programText(folder.read("errors"));
  return run;
}

ProgramRun runInChild(const std::function<std::string()>& work) {
  // This has to come first: in the child the variable is set, and without this branch the child
  // would start a child of its own.
  if (const auto result = environmentValue("KORALI_TEST_CHILD_RESULT")) {
    writeFileAt(*result, work());
    std::_Exit(0);  // the parent's test reports; the child's end is not a test's end
  }
  TempFolder folder{"child"};
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string result = folder.file("result");
  // The filter picks just the current test, as "Suite.Name", so the child comes to this same call.
  ProgramRun run = runProgram(thisProgram(), {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                              "", {"KORALI_TEST_CHILD_RESULT=" + result});
  // The child's standard output holds GoogleTest's report, so the work's result travels in a file
  // and replaces it here.
  run.output = readFileAt(result);
  return run;
}

}  // namespace korali::testing
