/*
 * Puts std::cout and std::cin on the console through two stream buffers. Written bytes gather in a
 * fixed array that handOver passes to writeText, and reads refill from readLine. Binding swaps
 * both buffers in and keeps the former ones; the saved output pointer also tells whether the
 * binding is in force.
 */
#include "console/ConsoleStreams.h"

#include <iostream>
#include <streambuf>

#include "console/Console.h"

namespace korali::console {
namespace {

constexpr int kStreamBuffer = 128;

class ConsoleOutput : public std::streambuf {
 public:
  ConsoleOutput() { setp(buffer_, buffer_ + kStreamBuffer); }

 protected:
  int_type overflow(int_type c) override {
    handOver();
    // handOver has emptied the array, so the byte that found no room fits now; eof brings no byte
    // to store.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override {
    handOver();
    return 0;
  }

 private:
  void handOver() {
    if (pptr() > pbase()) {
      const auto count = static_cast<std::size_t>(pptr() - pbase());
      setp(buffer_, buffer_ + kStreamBuffer);
      writeText(buffer_, count);
    }
    keyPressed();  // lets the window paint and take keys while the program writes
  }

  char buffer_[kStreamBuffer];
};

class ConsoleInput : public std::streambuf {
 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    int count = readLine(buffer_, kStreamBuffer);
    // The count includes the CR LF: a typed "ab" comes as 4, the LF replaces the CR at index 2 and
    // 3 bytes remain.
    if (count >= 2) buffer_[--count - 1] = '\n';  // CR LF -> LF
    setg(buffer_, buffer_, buffer_ + count);
    if (count == 0) return traits_type::eof();
    return traits_type::to_int_type(*gptr());
  }

 private:
  char buffer_[kStreamBuffer];
};

ConsoleOutput output;
ConsoleInput input;
std::streambuf* savedOutput = nullptr;
std::streambuf* savedInput = nullptr;

}  // namespace

void bindStandardStreams() {
  if (savedOutput) return;
  savedOutput = std::cout.rdbuf(&output);
  savedInput = std::cin.rdbuf(&input);
  std::cout.setf(std::ios::unitbuf);
}

void unbindStandardStreams() {
  if (!savedOutput) return;
  // Flushed while the console's buffer is still in place, so that pending bytes go to the window.
  std::cout.flush();
  std::cout.unsetf(std::ios::unitbuf);
  std::cout.rdbuf(savedOutput);
  std::cin.rdbuf(savedInput);
  savedOutput = savedInput = nullptr;
}

}  // namespace korali::console
