// Inside the console: std::cout and std::cin bound to the console window. Main thread.
//
// Output collects up to 128 bytes and hands them to writeText at the end of every output
// operation (std::cout is unit-buffered) and whenever the buffer is full. Input reads a line
// at a time with readLine (at most 126 typed characters); its CR LF ending reaches the
// stream as "\n", so std::getline gives the typed text. Closing either does nothing.
#pragma once

namespace korali::console {

void bindStandardStreams();
void unbindStandardStreams();  // flushes and gives std::cout and std::cin their own buffers back

}  // namespace korali::console
