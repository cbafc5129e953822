// A secret typed by the user (a network key): kept in one fixed buffer that is wiped when the
// secret is cleared or goes, never copied, so no stray copy of it stays in memory. Main thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace korali::platform {

class Secret {
 public:
  static constexpr std::size_t kCapacity = 128;

  Secret() = default;
  ~Secret() { clear(); }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  // False, and nothing added, when the secret is full.
  bool append(char c);
  void removeLast();
  void clear();
  // Replaces the contents with another secret's (the other one is wiped).
  void takeFrom(Secret& other);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Valid until the next change; never copy it into a std::string that outlives the call.
  std::string_view view() const { return {bytes_, size_}; }

 private:
  char bytes_[kCapacity] = {};
  std::size_t size_ = 0;
};

// Overwrites the bytes with zeros in a way the compiler cannot leave out.
void wipeBytes(void* bytes, std::size_t count);

// The code page 1252 secret as UTF-8 into `utf8`; false when it does not fit.
bool secretToUtf8(const Secret& cp1252, Secret& utf8);

// UTF-8 text (a pasted key) into `cp1252` as the lenient conversion gives it ('?' for what
// code page 1252 lacks), as much as fits; the text itself is left to its owner to wipe.
void utf8ToSecret(std::string_view utf8, Secret& cp1252);

}  // namespace korali::platform
