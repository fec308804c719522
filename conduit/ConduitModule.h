#pragma once
#include <windows.h>

namespace gannet {

// The module whose resources the conduit's windows come from: gannet.dll
// itself, whatever process HotSync Manager loaded it into.
HINSTANCE ConduitModule();
void SetConduitModule(HINSTANCE module);

}  // namespace gannet
