// The console of a Windows program that opens no window (a tool): the GDI backend never
// starts, so the choice falls to the headless console.
#include "platform/console/BackendOps.h"

namespace korali::platform {

const BackendOps& gdiBackend() {
  static const BackendOps ops = [] {
    BackendOps none{};
    none.kind = ConsoleBackendKind::gdi;
    none.start = [] { return false; };
    return none;
  }();
  return ops;
}

}  // namespace korali::platform
