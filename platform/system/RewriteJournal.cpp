/*
 * Names, builds and parses the journal of a file rewrite, and compares a file's present bytes with
 * it; it works on strings and the environment and opens no file itself. encodeJournal and
 * decodeJournal mirror each other, so the field names, their order and the checksummed range must
 * change in both together. A decoded entry, which rewriteState takes, is only views, so the
 * journal's bytes must outlive it.
 */
#include "platform/system/RewriteJournal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace korali::platform {
namespace {

// decodeJournal turns away bytes with another first line, so changing this text orphans the
// journals already written.
constexpr std::string_view kMagic = "Korali rewrite journal 1\n";

// FNV-1a, 64 bits: enough to tell a torn or zero-filled journal from a whole one, and to name
// journals of different paths apart.
std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  return hash;
}

std::string hex16(std::uint64_t value) {
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 15];
  return text;
}

// "name <length>\n<bytes>\n" at the front of rest, taken off it.
std::optional<std::string_view> takeField(std::string_view& rest, std::string_view name) {
  if (!rest.starts_with(name) || rest.size() <= name.size() || rest[name.size()] != ' ') return std::nullopt;
  rest.remove_prefix(name.size() + 1);
  std::size_t length = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), length);
  // The digits must end at a newline inside rest: "path 2\n/a\n" gives "/a", while "path 2" cut
  // short gives nothing.
  if (error != std::errc() || end == rest.data() || end == rest.data() + rest.size() || *end != '\n') return std::nullopt;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()) + 1);
  if (rest.size() < length + 1 || rest[length] != '\n') return std::nullopt;
  // The value is measured by its length and not searched for a newline, so it may hold newlines
  // and zero bytes.
  const std::string_view value = rest.substr(0, length);
  rest.remove_prefix(length + 1);
  return value;
}

}  // namespace

std::string journalFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/Korali";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return "";
  return std::string(home) + "/.local/state/Korali";
}

std::string journalPath(std::string_view realPath) {
  const std::string folder = journalFolder();
  if (folder.empty()) return "";
  std::string_view name = realPath.substr(realPath.find_last_of('/') + 1);
  name = name.substr(0, 100);  // the temporary's and the hash's characters stay within a name's 255 bytes
  return folder + "/" + std::string(name) + "." + hex16(fnv1a(realPath)) + ".journal";
}

std::string encodeJournal(std::string_view realPath, std::string_view oldBytes, std::string_view newBytes) {
  std::string bytes(kMagic);
  bytes.reserve(kMagic.size() + realPath.size() + oldBytes.size() + newBytes.size() + 80);
  for (const auto& [name, value] : {std::pair{"path", realPath}, {"old", oldBytes}, {"new", newBytes}}) {
    bytes.append(name).append(" ").append(std::to_string(value.size())).append("\n").append(value).append("\n");
  }
  const std::string check = hex16(fnv1a(bytes));
  bytes.append("check ").append(check).append("\n");
  return bytes;
}

std::optional<JournalEntry> decodeJournal(std::string_view bytes) {
  if (!bytes.starts_with(kMagic)) return std::nullopt;
  std::string_view rest = bytes.substr(kMagic.size());
  const auto path = takeField(rest, "path");
  // Each field is read only if the one before it was, so newBytes without a value stands for a
  // failure at any of the three.
  const auto oldBytes = path ? takeField(rest, "old") : std::nullopt;
  const auto newBytes = oldBytes ? takeField(rest, "new") : std::nullopt;
  if (!newBytes) return std::nullopt;
  const std::string_view checked = bytes.substr(0, bytes.size() - rest.size());
  // Comparing all of rest also refuses anything after the checksum line.
  if (rest != "check " + hex16(fnv1a(checked)) + "\n") return std::nullopt;
  return JournalEntry{*path, *oldBytes, *newBytes};
}

RewriteState rewriteState(std::string_view current, const JournalEntry& entry) {
  const std::string_view oldBytes = entry.oldBytes, newBytes = entry.newBytes;
  // Must come first: a whole file would pass the byte test below too and be called Cut.
  if (current == oldBytes || current == newBytes) return RewriteState::Whole;
  const std::size_t shorter = std::min(oldBytes.size(), newBytes.size());
  const std::size_t longer = std::max(oldBytes.size(), newBytes.size());
  if (current.size() < shorter || current.size() > longer) return RewriteState::ChangedSince;
  for (std::size_t i = 0; i < current.size(); ++i) {
    const char c = current[i];
    // Past the old end a zero counts as old: from "ab" to "abcdef", a file holding "ab", two zeros
    // and "ef" is Cut.
    const bool fromOld = i < oldBytes.size() ? c == oldBytes[i] : c == '\0';
    if (!fromOld && !(i < newBytes.size() && c == newBytes[i])) return RewriteState::ChangedSince;
  }
  return RewriteState::Cut;
}

}  // namespace korali::platform
