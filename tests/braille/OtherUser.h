// A child of the test process under another user id, for the sockets only that user owns.
// Becoming another user needs root, as the tests have in CI.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace korali::testing {

inline constexpr uid_t kNobody = 65534;

class OtherUser {
 public:
  OtherUser() = default;
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;
  ~OtherUser() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    waitExit();
  }

  // Runs body in a child that has become user; body's result is the child's exit status.
  // The body may call ready() once it is set up, which waitReady in the test waits for.
  bool start(uid_t user, const std::function<int()>& body) {
    if (pipe(ready_) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready_[0]);
      _exit(setgid(user) == 0 && setuid(user) == 0 ? body() : 99);
    }
    close(ready_[1]);
    return pid_ > 0;
  }

  void ready() const {
    const char byte = 1;
    (void)!write(ready_[1], &byte, 1);
  }

  bool waitReady() const {
    char byte;
    return read(ready_[0], &byte, 1) == 1;
  }

  // The child's exit status; -1 when it was killed.
  int waitExit() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    close(ready_[0]);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int ready_[2] = {-1, -1};
};

}  // namespace korali::testing
