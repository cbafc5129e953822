/*
 * Keeps the bytes of files read while at least one FileReadRound lives, in one map shared by the
 * whole process under one mutex, and drops them when the last round closes.
 */
#include "platform/system/FileRound.h"

#include <functional>
#include <map>
#include <mutex>

#include "platform/system/Files.h"

namespace korali::platform {
namespace {

std::mutex roundMutex;
int roundDepth = 0;  // rounds open; the outermost one counts
std::map<std::string, std::shared_ptr<const std::string>, std::less<>> readThisRound;  // by system path

}  // namespace

FileReadRound::FileReadRound() {
  std::lock_guard lock(roundMutex);
  if (roundDepth++ == 0) readThisRound.clear();
}

FileReadRound::~FileReadRound() {
  std::lock_guard lock(roundMutex);
  if (--roundDepth == 0) readThisRound.clear();
}

std::shared_ptr<const std::string> readInRound(std::string_view systemPath) {
  std::lock_guard lock(roundMutex);
  const auto found = readThisRound.find(systemPath);
  return found == readThisRound.end() ? nullptr : found->second;
}

void keepForRound(std::string_view systemPath, const std::shared_ptr<const std::string>& bytes) {
  std::lock_guard lock(roundMutex);
  // emplace leaves an existing entry alone, so the first bytes kept under a path stay the round's
  // answer until forgetRoundReads or the round's end.
  if (roundDepth > 0) readThisRound.emplace(systemPath, bytes);
}

void forgetRoundReads() {
  std::lock_guard lock(roundMutex);
  readThisRound.clear();
}

}  // namespace korali::platform
