// Windows: how the SAPI 5 backend creates its voice (the SpVoice class of SAPI 5.1 or 5.4),
// which then lists its runtime's voice tokens. CoCreateInstance, unless a test puts an
// in-process voice of its own in its place: Wine's SAPI 5 answers E_NOTIMPL, and a real
// voice cannot be told to fail.
#pragma once

#include <windows.h>

namespace korali::platform::speechd {

using ObjectFactory = HRESULT (*)(REFCLSID classId, REFIID interfaceId, void** object);

// nullptr: CoCreateInstance again. Main thread, while the service is closed.
void setObjectFactory(ObjectFactory factory);

}  // namespace korali::platform::speechd
