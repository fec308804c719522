#include "ConverterLibraryApp.h"

#include <objbase.h>

#include "BridgeLock.h"
#include "PluginHost.h"

namespace {

CConverterLibraryApp theApp;

}  // namespace

std::recursive_mutex& BridgeLock() {
    static std::recursive_mutex lock;
    return lock;
}

bool CConverterLibraryApp::InitInstance() {
    // S_FALSE (already initialised) is counted too and needs its balance;
    // a thread in the other apartment model is left as it is.
    comInitialised_ = SUCCEEDED(CoInitialize(nullptr));
    loadingThread_ = GetCurrentThreadId();
    char folder[kPluginPathSize];
    LoadPlugins(GetInstalledPluginDir(folder), false);
    return true;
}

void CConverterLibraryApp::ExitInstance() {
    std::lock_guard<std::recursive_mutex> hold(BridgeLock());
    UnloadPlugins();
    // COM belongs to a thread: only the loading thread's own count is ours.
    if (comInitialised_ && GetCurrentThreadId() == loadingThread_) CoUninitialize();
    comInitialised_ = false;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        return theApp.InitInstance() ? TRUE : FALSE;
    }
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) theApp.ExitInstance();
    return TRUE;
}
