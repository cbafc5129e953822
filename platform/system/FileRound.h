// The reads that an open FileReadRound (Files.h) shares, for the Files of either system: a read
// looks here first and leaves its bytes here. Any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace korali::platform {

// The bytes read by that path in the open round; null when none is open or it was not read.
std::shared_ptr<const std::string> readInRound(std::string_view systemPath);
// Nothing while no round is open.
void keepForRound(std::string_view systemPath, const std::shared_ptr<const std::string>& bytes);
// After a write of ours: what it changed is read anew.
void forgetRoundReads();

}  // namespace korali::platform
