#include "platform/system/Notices.h"

#include <cstdio>
#include <string>

#include "platform/system/Text.h"

namespace korali::platform {
namespace {

NoticeSink sink = nullptr;

}  // namespace

void setNoticeSink(NoticeSink newSink) { sink = newSink; }

void noticeToUser(std::string_view text) {
  noticeOnStandardError(text);
  if (sink) sink(text);
}

void noticeOnStandardError(std::string_view text) {
  const std::string line = "korali: " + cp1252ToUtf8(text) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace korali::platform
