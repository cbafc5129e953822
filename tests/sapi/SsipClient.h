// Another program speaking through the same daemon, as a screen reader does: its own
// connection in the daemon's plain text protocol, its own priority, and the begin, end and
// cancel reports of its texts, read on a thread of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/sapi/Sapi5Cases.h"  // longSpeech

namespace korali::testing {

class SsipClient {
 public:
  using Clock = std::chrono::steady_clock;
  struct Report {
    int code = 0;  // 701 begun, 702 ended, 703 cancelled
    Clock::time_point at;
  };

  // priority: "text", "message", "notification"...
  SsipClient(const std::string& socketPath, const std::string& priority);
  ~SsipClient();
  SsipClient(const SsipClient&) = delete;
  SsipClient& operator=(const SsipClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  int say(const std::string& utf8Text);  // the message id, -1 when refused
  // The reports of one message so far; waits up to `limit` for one with this code.
  std::vector<Report> reports(int messageId) const;
  bool waitFor(int messageId, int code, std::chrono::milliseconds limit) const;

 private:
  std::string request(const std::string& line);
  void readReplies();

  int fd_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> replies_;
  std::map<int, std::vector<Report>> reports_;
};

}  // namespace korali::testing
