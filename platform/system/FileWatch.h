// Change notices for folders, so that a file read once can be kept until something in its
// folder changes (inotify). A change made by any program is noticed as soon as the call that
// made it has returned. Any thread.
#pragma once

#include <string>

namespace korali::platform {

// Starts watching the folder (a host path) for changes to its entries: created, removed,
// renamed, written, their mode or owner changed, or the folder itself removed. False when it
// cannot be watched (no such folder, no watches left); nothing read from it may then be kept.
bool watchFolder(const std::string& folder);

// True when a watched folder has changed since the last call. Every watch then ends: whoever
// keeps what they read watches its folder again when they read it again.
bool watchedFoldersChanged();

}  // namespace korali::platform
