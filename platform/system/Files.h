// Whole-file reads and replacing writes of small files (the settings file; the voices' clips,
// read only) by system path. Any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korali::platform {

// The file's bytes; nothing when it cannot be opened or is not a regular file. A rewrite in
// place of it that was cut (see below) is repaired first. What was read is kept and given
// again while the file stays as it was (its status is looked at each time; a change by any
// program is seen), so reading it for every setting, or a clip for every character said,
// costs no opening and reading of it.
std::optional<std::string> readWholeFile(std::string_view systemPath);
// The same bytes, not copied: they stay as they were read while the caller holds them, even
// once the file changes. For the readers of many files many times (the voices' clips).
std::shared_ptr<const std::string> readKeptFile(std::string_view systemPath);

// While one lives, readKeptFile looks at each file (by the path as asked) once: later reads of
// it in the round give what the first gave, without its status looked at again. A line said
// aloud is one round: its voice reads the settings and the same clips many times over, and a
// change that another program makes meanwhile is seen at the next line. Rounds may nest (the
// outermost counts); our own replaceWholeFile is read back at once. Files not found are looked
// for again every time.
class FileReadRound {
 public:
  FileReadRound();
  ~FileReadRound();
  FileReadRound(const FileReadRound&) = delete;
  FileReadRound& operator=(const FileReadRound&) = delete;
};

// Makes contents the file's bytes. An existing file is replaced at once (written beside it,
// then renamed over it, keeping its permissions; a symbolic link is followed), so a reader
// never sees half a file and a failed write leaves the old one. A writable file in a folder
// one cannot write is rewritten in place instead, put back as it was when that fails; its old
// and new bytes are first kept whole in a journal in the user's state folder
// (platform/system/RewriteJournal.h), from which the next reader or writer of the file puts
// the old bytes back when a kill or a power loss cut the rewrite. Without a journal (no state
// folder, or one that cannot be written) such a file is not written, and the user is told once
// (platform/system/Notices.h). Temporaries of earlier writes that were killed are removed.
// Fails without effect when the folder does not exist, or neither the file nor its folder can
// be written.
bool replaceWholeFile(std::string_view systemPath, std::string_view contents);

// Makes the folder and those above it that are missing (the user's alone on Linux); true when
// it is there.
bool makeFolders(std::string_view systemPath);

}  // namespace korali::platform
