// The journal that makes a rewrite in place safe from a kill or a power loss: before a file is
// written over where it is (platform/system/Files.h), its old and new bytes are kept whole in
// the user's state folder; the next program that opens the file and finds the journal puts the
// old bytes back when the rewrite was cut. Here: where a journal lives, its bytes, and what a
// cut rewrite looks like. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korali::platform {

// The journals' folder (a host path): $XDG_STATE_HOME/Korali, else $HOME/.local/state/Korali
// (a relative XDG_STATE_HOME counts as unset); empty when there is neither.
std::string journalFolder();

// The journal of the file at realPath (a host path without symbolic links), in journalFolder():
// "<file name>.<hash of realPath>.journal", so that files of one name in two folders never
// share one. Empty without a journals' folder.
std::string journalPath(std::string_view realPath);

// A journal's bytes: the file's path, its old and its new bytes, each with its length, and a
// checksum of everything before it.
std::string encodeJournal(std::string_view realPath, std::string_view oldBytes, std::string_view newBytes);

struct JournalEntry {
  std::string_view path;  // views into the bytes given to decodeJournal
  std::string_view oldBytes;
  std::string_view newBytes;
};

// The journal in the bytes, when they are one whole: nothing for torn or foreign bytes.
std::optional<JournalEntry> decodeJournal(std::string_view bytes);

enum class RewriteState {
  Whole,         // the file holds the old or the new bytes
  Cut,           // every byte is the old or the new one of its place, as a cut rewrite leaves it
  ChangedSince,  // neither: another program has written the file since
};

// What a rewrite in place from the old to the new bytes left in the file. Writing starts at
// offset 0 and ends by cutting the file to the new length, so a kill leaves the new bytes'
// beginning over the old ones, and a longer old file its tail; a power loss may keep any of
// the blocks written, or zeros where the file grew.
RewriteState rewriteState(std::string_view current, const JournalEntry& entry);

}  // namespace korali::platform
