// The library's start-up: HotSync Manager loads gannet.dll into its own
// process, so the module handle found here is where the windows come from.
#include <windows.h>

#include "Dialog.h"
#include "PalmDesktopCommon.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        ui::SetResourceModule(module);
        // Palm Desktop's common library wants one call from every conduit
        // library that starts; what it answers changes nothing here.
        InitPdcmn5DLL();
    }
    return TRUE;
}
