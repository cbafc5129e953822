// The console of a program built without SDL (a tool that needs no window): the window
// backend never starts, so the choice falls to the terminal or the headless console.
#include "platform/console/BackendOps.h"

namespace korali::platform {

const BackendOps& sdlBackend() {
  static const BackendOps ops = [] {
    BackendOps none{};
    none.kind = ConsoleBackendKind::sdl;
    none.start = [] { return false; };
    return none;
  }();
  return ops;
}

bool sdlDisplayAvailable() { return false; }

}  // namespace korali::platform
