#include "platform/system/Secret.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/system/Text.h"

namespace korali::platform {

void wipeBytes(void* bytes, std::size_t count) {
  volatile char* byte = static_cast<volatile char*>(bytes);
  while (count--) *byte++ = 0;
}

bool Secret::append(char c) {
  if (size_ >= kCapacity) return false;
  bytes_[size_++] = c;
  return true;
}

void Secret::removeLast() {
  if (size_ > 0) bytes_[--size_] = 0;
}

void Secret::clear() {
  wipeBytes(bytes_, sizeof bytes_);
  size_ = 0;
}

void Secret::takeFrom(Secret& other) {
  clear();
  std::memcpy(bytes_, other.bytes_, other.size_);
  size_ = other.size_;
  other.clear();
}

bool secretToUtf8(const Secret& cp1252, Secret& utf8) {
  utf8.clear();
  char one[1];
  for (char c : cp1252.view()) {
    one[0] = c;
    // One character at a time: no whole copy of the secret in a string.
    std::string encoded = cp1252ToUtf8(std::string_view(one, 1));
    bool fits = true;
    for (char byte : encoded) fits = fits && utf8.append(byte);
    wipeBytes(encoded.data(), encoded.size());
    if (!fits) {
      utf8.clear();
      return false;
    }
  }
  wipeBytes(one, sizeof one);
  return true;
}

void utf8ToSecret(std::string_view utf8, Secret& cp1252) {
  cp1252.clear();
  while (!utf8.empty()) {
    // One character at a time, as secretToUtf8: its length from the lead byte, a stray
    // continuation byte alone.
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::string character = utf8ToCp1252(utf8.substr(0, length));
    bool fits = true;
    for (char byte : character) fits = fits && cp1252.append(byte);
    wipeBytes(character.data(), character.size());
    if (!fits) return;
    utf8.remove_prefix(std::min(length, utf8.size()));
  }
}

}  // namespace korali::platform
