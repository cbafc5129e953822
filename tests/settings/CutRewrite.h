// Fixtures of the tests that cut a rewrite in place: a settings file in a folder its user
// cannot write (InPlace), and the small program file_rewriter run as that user, stopped at a
// step of the rewrite by the fault seam (CutRewrite); large settings to rewrite.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/Files.h"
#include "platform/system/RewriteJournal.h"
#include "tests/settings/InPlaceUser.h"
#include "tests/settings/TempFolders.h"

namespace korali::testing {

// The settings of a large file: `sections` sections of ten keys; `variant` changes every value.
inline std::string settingsOf(int sections, const std::string& variant) {
  std::string text;
  char line[80];
  for (int s = 1; s <= sections; ++s) {
    std::snprintf(line, sizeof line, "[SECAO%03d]\r\n", s);
    text += line;
    for (int k = 1; k <= 10; ++k) {
      std::snprintf(line, sizeof line, "chave%02d=valor %s numero %d\r\n", k, variant.c_str(), s * 10 + k);
      text += line;
    }
  }
  return text;
}

// Equal bytes; else where they first differ (a large file is not printed whole).
inline ::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin();
  return ::testing::AssertionFailure() << actual.size() << " bytes, not the " << expected.size()
                                       << " expected; they differ from byte " << at << ": \""
                                       << actual.substr(static_cast<std::size_t>(at), 40) << "\"";
}

// The settings folder the user cannot write, its Korali.ini, and that user.
class InPlace : public TempFolders {
 protected:
  void SetUp() override {
    TempFolders::SetUp();
    folder = root / "somente-leitura";
    file = folder / "Korali.ini";
    writeFile(file, "");
    user.emplace(folder, file, state);
    ASSERT_TRUE(user->ready());
  }
  void TearDown() override {
    user.reset();
    TempFolders::TearDown();
  }

  std::string journal() const { return platform::journalPath(file.string()); }
  std::vector<std::string> journalFolderEntries() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(state / "Korali", error)) names.push_back(entry.path().filename());
    return names;
  }
  // A journal as a writer left it, owned by the user.
  void plantJournal(const std::string& bytes) const {
    std::filesystem::create_directories(state / "Korali");
    writeFile(journal(), bytes);
    if (InPlaceUser::root()) {
      for (const std::filesystem::path& path : {std::filesystem::path(journal()), state / "Korali"}) ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
  }
  bool readAsUser() const {
    const std::string path = file.string();
    return user->run([&] { return platform::readWholeFile(path).has_value(); });
  }
  bool writeAsUser(const std::string& contents) const {
    const std::string path = file.string();
    return user->run([&] { return platform::replaceWholeFile(path, contents); });
  }
  // What the user's program said on standard error while it wrote.
  std::string writeAsUserSaying(const std::string& contents, int times) const {
    const std::string said = (root / "stderr.txt").string(), path = file.string();
    writeFile(said, "");
    std::filesystem::permissions(said, std::filesystem::perms::others_read | std::filesystem::perms::others_write, std::filesystem::perm_options::add);
    user->run([&] {
      if (!std::freopen(said.c_str(), "w", stderr)) return false;
      for (int n = 0; n < times; ++n) platform::replaceWholeFile(path, contents);
      return true;
    });
    return readFile(said);
  }

  std::filesystem::path folder, file;
  std::optional<InPlaceUser> user;
};

// The program and the seam, copied where the other user can reach them.
class CutRewrite : public InPlace {
 protected:
  void SetUp() override {
    InPlace::SetUp();
    const std::filesystem::path bin = root / "bin";
    program = bin / "file_rewriter";
    shim = bin / "fault_shim.so";
    std::filesystem::create_directories(bin);
    std::filesystem::permissions(bin, std::filesystem::perms::others_read | std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    std::filesystem::copy_file(KORALI_FILE_REWRITER, program);
    std::filesystem::copy_file(KORALI_FAULT_SHIM, shim);
  }

  // Runs file_rewriter as the user, stopped at `step` (none: runs to its end); its exit code,
  // -1 when it was killed.
  int rewriter(const std::vector<std::string>& args, const std::string& step = "", int count = 1) const {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> env{
        "LD_PRELOAD=" + shim.string(), "KORALI_FAULT=" + step, "KORALI_FAULT_FILE=" + file.string(),
        "KORALI_FAULT_COUNT=" + std::to_string(count),
        // The seam is loaded before the sanitizers' runtime of a sanitized build.
        std::string("ASAN_OPTIONS=") + (asan ? asan + std::string(":") : "") + "verify_asan_link_order=0"};
    return InPlaceUser::exitCode(user->start(argv, env));
  }
  int write(const std::string& contents, const std::string& step = "", int count = 1) const {
    const std::filesystem::path given = root / "bin" / "contents";
    writeFile(given, contents);
    std::filesystem::permissions(given, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
    return rewriter({"write", file.string(), given.string()}, step, count);
  }
  int read(const std::string& step = "") const { return rewriter({"read", file.string()}, step); }

  std::filesystem::path program, shim;
};
}  // namespace korali::testing
