#include "settings/ProfileFile.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/system/Files.h"
#include "platform/system/Notices.h"
#include "platform/system/Paths.h"
#include "platform/system/Text.h"

namespace korali {
namespace {

using platform::trimBlanksAndTabs;

enum class LineKind { Other, Section, Key };

// One line of the file, by byte offsets into it; end excludes the line end.
struct Line {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t next = 0;  // start of the following line (after the line end)
  LineKind kind = LineKind::Other;
  std::string_view name;  // section or key name, blanks removed
  std::size_t valueStart = 0;
};

Line classify(std::string_view bytes, std::size_t start, std::size_t end, std::size_t next) {
  Line line;
  line.start = start, line.end = end, line.next = next;
  const std::string_view text = bytes.substr(start, end - start);
  const std::string_view trimmed = trimBlanksAndTabs(text);
  if (trimmed.empty() || trimmed.front() == ';') return line;
  if (trimmed.front() == '[') {
    const std::size_t close = trimmed.find(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::Section;
      line.name = trimBlanksAndTabs(trimmed.substr(1, close - 1));
    }
    return line;
  }
  const std::size_t equals = text.find('=');
  if (equals != std::string_view::npos) {
    line.kind = LineKind::Key;
    line.name = trimBlanksAndTabs(text.substr(0, equals));
    line.valueStart = start + equals + 1;
  }
  return line;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Lines end with LF, CR LF or a lone CR. A UTF-8 byte order mark (left by some editors) is
// not part of the first line, so the first section stays visible.
std::vector<Line> splitLines(std::string_view bytes) {
  std::vector<Line> lines;
  std::size_t start = bytes.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
  while (start < bytes.size()) {
    std::size_t end = start;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    std::size_t next = end;
    if (next < bytes.size()) {
      const bool crlf = bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n';
      next += crlf ? 2 : 1;
    }
    lines.push_back(classify(bytes, start, end, next));
    start = next;
  }
  return lines;
}

// Where a section and a key were found: indexes into the lines, or npos.
struct Place {
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t section = npos;
  std::size_t key = npos;
  std::size_t lastInSection = npos;  // the section's last key line, else its header
};

Place locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Place place;
  const std::string_view wantedSection = trimBlanksAndTabs(section);
  const std::string_view wantedKey = trimBlanksAndTabs(key);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (line.kind == LineKind::Section) {
      if (place.section != Place::npos) break;  // the first matching section is the one
      if (platform::equalsIgnoringCase(line.name, wantedSection)) place.section = place.lastInSection = i;
    } else if (line.kind == LineKind::Key && place.section != Place::npos) {
      place.lastInSection = i;
      if (platform::equalsIgnoringCase(line.name, wantedKey)) {
        place.key = i;
        break;
      }
    }
  }
  return place;
}

// A bare file name is the Windows folder's file of that name.
std::string resolveFile(std::string_view file) {
  if (file.find_first_of("\\/:") != std::string_view::npos) return std::string(file);
  return platform::windowsFolder() + "\\" + std::string(file);
}

std::size_t copyCut(std::string_view value, std::string& out, std::size_t bufferSize) {
  out.assign(value.substr(0, bufferSize == 0 ? 0 : bufferSize - 1));
  return out.size();
}

std::string_view lineEndOf(std::string_view bytes) {
  const std::size_t at = bytes.find_first_of("\r\n");
  if (at == std::string_view::npos) return "\r\n";
  if (bytes[at] == '\n') return "\n";
  return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? "\r\n" : "\r";
}

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Names that would read back as something else are refused.
bool writableNames(std::string_view section, std::string_view key) {
  const std::string_view trimmedKey = trimBlanksAndTabs(key);
  return !hasLineBreak(section) && section.find(']') == std::string_view::npos && !trimmedKey.empty() &&
         !hasLineBreak(key) && key.find('=') == std::string_view::npos && trimmedKey.front() != ';' &&
         trimmedKey.front() != '[';
}

// "UTF-16" or "UTF-32" for such text (with a byte order mark, or ASCII with zero bytes
// between), else empty: our single-byte lines written into it would make it unreadable for
// every program, and none of its lines reads as a section or a key.
std::string_view wideEncoding(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)) || bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    return "UTF-32";
  }
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return "UTF-16";
  if (bytes.size() < 4) return "";
  if ((at(0) != 0 && at(1) == 0 && at(2) == 0 && at(3) == 0) || (at(0) == 0 && at(1) == 0 && at(2) == 0 && at(3) != 0)) {
    return "UTF-32";
  }
  if ((at(0) != 0 && at(1) == 0 && at(3) == 0) || (at(0) == 0 && at(1) != 0 && at(2) == 0)) return "UTF-16";
  return "";
}

// True for wide text, which is then said to the user (on the console, like every notice), once
// per file: a start-up reads and writes many settings.
bool refuseWideText(const std::string& path, std::string_view bytes) {
  const std::string_view encoding = wideEncoding(bytes);
  if (encoding.empty()) return false;
  static std::set<std::string> reported;
  if (reported.insert(path).second) {
    platform::noticeToUser(platform::cp1252("Configuração ignorada: ") + platform::utf8ToCp1252(platform::hostPath(path)) +
                           platform::cp1252(" está em " + std::string(encoding) +
                                            ", e o arquivo de configuração precisa ser texto ANSI (Windows-1252). "
                                            "Valem os valores padrão, e nada é gravado nele, até que seja salvo como ANSI."));
  }
  return true;
}

}  // namespace

std::size_t getPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::string& out,
                                    std::size_t bufferSize, std::string_view file) {
  const std::string path = resolveFile(file);
  const std::shared_ptr<const std::string> bytes = platform::readKeptFile(path);
  if (!bytes || refuseWideText(path, *bytes)) return copyCut(defaultValue, out, bufferSize);
  const std::vector<Line> lines = splitLines(*bytes);
  const Place place = locate(lines, section, key);
  if (place.key == Place::npos) return copyCut(defaultValue, out, bufferSize);
  const Line& line = lines[place.key];
  const std::string_view value = std::string_view(*bytes).substr(line.valueStart, line.end - line.valueStart);
  return copyCut(trimBlanksAndTabs(value), out, bufferSize);
}

bool writePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, std::string_view file) {
  if (!writableNames(section, key)) return false;
  // A line break would split the value into lines of their own (even new sections).
  value = value.substr(0, std::min(value.find_first_of("\r\n"), value.size()));
  const std::string path = resolveFile(file);
  const std::optional<std::string> existing = platform::readWholeFile(path);
  if (!existing && platform::fileExists(path)) return false;  // never replace what could not be read
  std::string bytes = existing ? *existing : std::string();
  if (refuseWideText(path, bytes)) return false;

  const std::vector<Line> lines = splitLines(bytes);
  const Place place = locate(lines, section, key);
  const std::string eol(lineEndOf(bytes));
  const std::string entry = std::string(key) + "=" + std::string(value);
  if (place.key != Place::npos) {
    const Line& line = lines[place.key];
    bytes.replace(line.valueStart, line.end - line.valueStart, value);
  } else if (place.section != Place::npos) {
    const Line& after = lines[place.lastInSection];
    if (after.next == after.end) {
      bytes.insert(after.next, eol + entry);  // the file's last line, without a line end
    } else {
      bytes.insert(after.next, entry + eol);
    }
  } else {
    const bool endsOpen = !bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r';
    bytes += (endsOpen ? eol : "") + "[" + std::string(section) + "]" + eol + entry + eol;
  }
  // The same value again (a default written back on every start) leaves the file alone.
  if (existing && bytes == *existing) return true;
  return platform::replaceWholeFile(path, bytes);
}

}  // namespace korali
