// Code page 1252 and UTF-16 or the ANSI code page at the edge of the Windows API: the system
// keeps its texts in code page 1252 whatever code page Windows runs in. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace korali::platform {

std::wstring cp1252ToWide(std::string_view text);
std::string wideToCp1252(std::wstring_view text);  // unmappable characters become '?'

// The ANSI code page's bytes for a code page 1252 text, and back: what the A functions and
// the C library's narrow file names take. The same bytes where the ANSI code page is 1252.
std::string cp1252ToAnsi(std::string_view text);
std::string ansiToCp1252(std::string_view text);

}  // namespace korali::platform
