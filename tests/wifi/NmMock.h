// NetworkManager emulated on a private system bus (nm_mock.py) for the wireless tests and
// benchmarks: while an NmMock is running, DBUS_SYSTEM_BUS_ADDRESS points at its bus.
#pragma once

#include <cstdio>
#include <string>
#include <vector>
#include <sys/types.h>

#include "tests/support/TempFolder.h"

namespace korali::test {

// The lines of a call log that hold the word.
std::vector<std::string> linesWith(const std::string& log, const std::string& word);

class NmMock {
 public:
  // Scenarios of nm_mock.py: "report" (also as "report-without-object-manager"), "many",
  // "crowd" (2000 access points), "odd", "hung" (devices that do not answer),
  // "empty" (a bus with NetworkManager and nothing else); "bare" gives a bus without
  // NetworkManager.
  explicit NmMock(const std::string& scenario);
  ~NmMock();
  NmMock(const NmMock&) = delete;
  NmMock& operator=(const NmMock&) = delete;

  bool ready() const { return ready_; }

  // What the mock logged since it became ready: one line per call it received
  // ("GetAll PATH INTERFACE", "Get PATH INTERFACE.NAME", method names with their arguments).
  std::string callLog() const;

  // A command of nm_mock.py ("strength ACCESS_POINT N", "remove DEVICE ACCESS_POINT"); true
  // once the mock has done it.
  bool command(const std::string& line);

 private:
  pid_t pid_ = -1;
  int toHelper_ = -1;
  std::FILE* fromHelper_ = nullptr;
  bool ready_ = false;
  korali::testing::TempFolder folder_;
  std::string logPath_;
  long logStart_ = 0;
};

}  // namespace korali::test
