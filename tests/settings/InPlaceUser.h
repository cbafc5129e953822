// A user who may write a settings file but not its folder, so that the file is rewritten in
// place: the test's own user when that is not root (the folder made read-only meanwhile), else
// nobody (given the file and the state folder). Code and programs run as that user in a child
// process, with XDG_STATE_HOME at the state folder the test gives.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/Environment.h"

extern char** environ;

namespace korali::testing {

class InPlaceUser {
 public:
  InPlaceUser(const std::filesystem::path& folder, const std::filesystem::path& file, const std::filesystem::path& state)
      : folder_(folder), state_(state) {
    namespace fs = std::filesystem;
    fs::create_directories(state);
    testing::setEnvironment("XDG_STATE_HOME", state.string());
    if (!root()) {
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
      return;
    }
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    for (auto up = folder.parent_path(); up.has_relative_path(); up = up.parent_path()) {
      if (up == fs::temp_directory_path()) break;
      fs::permissions(up, fs::perms::others_exec, fs::perm_options::add);
    }
    ok_ = ::chown(file.c_str(), kNobody, kNobody) == 0 && ::chown(state.c_str(), kNobody, kNobody) == 0;
  }
  ~InPlaceUser() {
    if (!root()) std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
  }
  InPlaceUser(const InPlaceUser&) = delete;
  InPlaceUser& operator=(const InPlaceUser&) = delete;

  bool ready() const { return ok_; }

  // Runs code as the user; true when it returned true (and the user could not write the folder).
  bool run(const std::function<bool()>& code) const {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(drop() && code() ? 0 : 1);
    return exitCode(child) == 0;
  }

  // Starts a program as the user, with the test's environment and `extra` ("NAME=value").
  pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> env(extra);
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const std::string name = text.substr(0, text.find('='));
      bool replaced = false;
      for (const std::string& given : extra) replaced = replaced || given.rfind(name + "=", 0) == 0;
      if (!replaced) env.push_back(text);
    }
    const pid_t child = ::fork();
    if (child == 0) {
      std::vector<char*> args, vars;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      for (const std::string& var : env) vars.push_back(const_cast<char*>(var.c_str()));
      args.push_back(nullptr);
      vars.push_back(nullptr);
      if (drop()) ::execve(args[0], args.data(), vars.data());
      ::_exit(127);
    }
    return child;
  }

  // The exit code of a child, or -1 when a signal ended it.
  static int exitCode(pid_t child) {
    int status = 0;
    if (child <= 0 || ::waitpid(child, &status, 0) != child) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static bool root() { return ::geteuid() == 0; }

 private:
  static constexpr uid_t kNobody = 65534;

  bool drop() const {
    if (root() && !(::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)) return false;
    return ::access(folder_.c_str(), W_OK) != 0;
  }

  std::filesystem::path folder_, state_;
  bool ok_ = true;
};

}  // namespace korali::testing
