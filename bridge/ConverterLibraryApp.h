#pragma once
// The library's life in a process: the plug-ins are loaded when a process
// loads it and freed when it is unloaded again.
#include <windows.h>

class CConverterLibraryApp {
public:
    // COM on the loading thread, then the plug-ins of the installed folder
    // (or "lsplugins" beside the process's program file).
    bool InitInstance();
    // Undoes InitInstance. Not run at process exit: the loader then forbids
    // calls into other modules, and the process frees everything anyway.
    void ExitInstance();

private:
    bool comInitialised_ = false;
    DWORD loadingThread_ = 0;
};
