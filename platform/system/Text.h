// Code page 1252 <-> UTF-8 at the edges of the system (terminal, SDL, D-Bus, source literals),
// and UTF-16 into code page 1252 (the Windows API).
// Inside the system every string is single-byte code page 1252.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korali::platform {

// Each byte as its code page 1252 character; the five unassigned codes (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 control of the same value.
std::string cp1252ToUtf8(std::string_view text);

// Valid UTF-8 whose every character exists in code page 1252; otherwise nothing.
std::optional<std::string> utf8ToCp1252Exact(std::string_view text);

// Valid UTF-8, each character code page 1252 lacks given as `mark`; invalid UTF-8 gives nothing.
std::optional<std::string> utf8ToCp1252Marked(std::string_view text, char mark);

// Lenient form: invalid sequences and characters outside code page 1252 become '?'.
std::string utf8ToCp1252(std::string_view text);

// One code page 1252 character as UTF-16 (every one of them is a single unit).
char16_t cp1252ToUtf16(char byte);

// UTF-16, as the Windows API's wide texts: characters outside code page 1252 (a surrogate pair
// is one character) and lone surrogates become '?'.
std::string utf16ToCp1252(std::u16string_view text);

// The letters of code page 1252 (ASCII and the accented Latin ones) folded to upper case,
// as Windows compares names of files and settings.
char foldCase(char c);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The text without the blanks and control characters (codes up to 32) at both ends.
std::string_view trimBlanksAndControls(std::string_view text);
// The text without the blanks (code 32 only) at both ends.
std::string_view trimBlanks(std::string_view text);
// The text without the blanks and tabs at both ends, as the settings files are read.
std::string_view trimBlanksAndTabs(std::string_view text);

// A UTF-8 source literal as code page 1252, e.g. cp1252("Não foi possível").
inline std::string cp1252(std::string_view utf8Literal) { return utf8ToCp1252(utf8Literal); }

}  // namespace korali::platform
