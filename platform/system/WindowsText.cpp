/*
 * Converts strings between code page 1252, the system's ANSI code page and UTF-16. Between the two
 * byte forms the text goes through UTF-16, except where the ANSI code page is 1252 itself and a
 * plain copy will do. Both helpers call Windows twice, first for the size and then for the
 * characters.
 */
#include "platform/system/WindowsText.h"

#include <windows.h>

namespace korali::platform {
namespace {

constexpr UINT kCp1252 = 1252;

std::wstring toWide(UINT codePage, std::string_view text) {
  // Windows treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The explicit length keeps zero characters inside the text and counts no terminator.
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0)), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string fromWide(UINT codePage, std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const char* stand = "?";
  std::string bytes(
      static_cast<std::size_t>(WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, stand, nullptr)), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), size, bytes.data(), static_cast<int>(bytes.size()), stand, nullptr);
  return bytes;
}

}  // namespace

std::wstring cp1252ToWide(std::string_view text) { return toWide(kCp1252, text); }
std::string wideToCp1252(std::wstring_view text) { return fromWide(kCp1252, text); }

std::string cp1252ToAnsi(std::string_view text) {
  return GetACP() == kCp1252 ? std::string(text) : fromWide(CP_ACP, cp1252ToWide(text));
}

std::string ansiToCp1252(std::string_view text) {
  return GetACP() == kCp1252 ? std::string(text) : wideToCp1252(toWide(CP_ACP, text));
}

}  // namespace korali::platform
