/*
 * Talks to the daemon over a Unix socket with two threads: callers send through request() and
 * wait, while a reader thread cuts the incoming bytes into replies and reports. Both sides meet in
 * replies_ and reports_, guarded by mutex_ and announced through changed_. Replies are matched to
 * requests by arrival alone, so requests go out one at a time.
 */
#include "tests/sapi/SsipClient.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace korali::testing {

SsipClient::SsipClient(const std::string& socketPath, const std::string& priority) {
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    // -1 tells connected() and the destructor that no reader thread was started.
    fd_ = -1;
    return;
  }
  // The reader must run before the first request, which would otherwise wait its 5 s for a reply
  // nobody stores.
  reader_ = std::thread([this] { readReplies(); });
  request("SET SELF CLIENT_NAME test:leitor:main");
  request("SET SELF NOTIFICATION ALL on");
  request("SET SELF PRIORITY " + priority);
}

SsipClient::~SsipClient() {
  if (fd_ < 0) return;
  // Ends the reader's blocking read so that join() returns; the descriptor is closed only when no
  // thread reads it.
  shutdown(fd_, SHUT_RDWR);
  reader_.join();
  ::close(fd_);
}

// A reply is its lines up to the one whose code is followed by a blank; 7xx are reports.
void SsipClient::readReplies() {
  std::string pending, reply;
  char chunk[4096];
  for (ssize_t n; (n = read(fd_, chunk, sizeof chunk)) > 0;) {
    pending.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 2);
      reply += line + "\n";
      if (line.size() < 4 || line[3] != ' ') continue;
      const int code = std::atoi(line.c_str());
      std::lock_guard lock(mutex_);
      if (code >= 700 && code < 800) {
        // The id stands in the first line: "701-42" files the report under 42.
        reports_[std::atoi(reply.c_str() + 4)].push_back({code, Clock::now()});
      } else {
        replies_.push_back(reply);
      }
      reply.clear();
      changed_.notify_all();
    }
  }
}

std::string SsipClient::request(const std::string& line) {
  std::unique_lock lock(mutex_);
  // Counted under the lock before sending: the reader cannot store the answer until the wait
  // releases mutex_.
  const std::size_t before = replies_.size();
  const std::string sent = line + "\r\n";
  if (fd_ < 0 || send(fd_, sent.data(), sent.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(sent.size())) return "";
  if (!changed_.wait_for(lock, std::chrono::seconds(5), [&] { return replies_.size() > before; })) return "";
  return replies_.back();
}

int SsipClient::say(const std::string& utf8Text) {
  if (!request("SPEAK").starts_with("230")) return -1;
  // A lone dot ends the text. An answer beginning "225-42" gives the id 42.
  const std::string reply = request(utf8Text + "\r\n.");
  return reply.starts_with("225-") ? std::atoi(reply.c_str() + 4) : -1;
}

std::vector<SsipClient::Report> SsipClient::reports(int messageId) const {
  std::lock_guard lock(mutex_);
  const auto found = reports_.find(messageId);
  return found == reports_.end() ? std::vector<Report>{} : found->second;
}

bool SsipClient::waitFor(int messageId, int code, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] {
    const auto found = reports_.find(messageId);
    if (found == reports_.end()) return false;
    for (const Report& r : found->second) {
      if (r.code == code) return true;
    }
    return false;
  });
}

}  // namespace korali::testing
