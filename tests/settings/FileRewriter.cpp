// A small program that writes or reads one file as the settings do, for the tests that cut a
// rewrite in place: by the fault seam (FaultShim.cpp) or by kill -9 at a random moment.
//   file_rewriter write FILE CONTENTS  makes the bytes of the file CONTENTS FILE's; exit 0 when done
//   file_rewriter read FILE            reads FILE (repairing a cut rewrite of it first); exit 0
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/system/Files.h"

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "write" && argc == 4) {
    std::ifstream in(argv[3], std::ios::binary);
    const std::string contents(std::istreambuf_iterator<char>(in), {});
    return in.bad() || !korali::platform::replaceWholeFile(argv[2], contents) ? 1 : 0;
  }
  if (command == "read" && argc == 3) return korali::platform::readWholeFile(argv[2]) ? 0 : 1;
  return 2;
}
