// Yardsticks for the tools' start-up time, GUI programs of the same build.
// Built three ways: bare, it does nothing and loads no window library;
// with LS_TAKE_MESSAGE_QUEUE it does the least every window program does,
// taking its message queue; with LS_CREATE_SHELL_LINK it only initialises
// COM and creates the shell's link object, the part of outfitter's work
// that lies in the system's libraries.
#include <windows.h>

#ifdef LS_CREATE_SHELL_LINK
#include <objbase.h>
#include <shlobj.h>
#endif

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
#ifdef LS_TAKE_MESSAGE_QUEUE
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
#endif
#ifdef LS_CREATE_SHELL_LINK
    if (CoInitialize(nullptr) == S_OK) {
        IShellLinkA* link = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                       reinterpret_cast<void**>(&link)))) {
            link->Release();
        }
        CoUninitialize();
    }
#endif
    return 0;
}
