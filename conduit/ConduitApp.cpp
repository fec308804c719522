// The library's start-up: HotSync Manager loads gannet.dll into its own
// process, so the module handle found here is where the windows come from.
#include <windows.h>

#include "ConduitModule.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        gannet::SetConduitModule(module);
    }
    return TRUE;
}
