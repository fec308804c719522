// sweeper gives Palm Desktop its own install tool and install conduit back:
// the two "Module" values that Lodestow points at itself and gannet name
// Palm Desktop's modules again. It shows nothing; an installer reads the
// exit code: 0 when both values were written, 1 when one was not.
#include <windows.h>

#include <cstring>

#include "PalmDesktopNames.h"

namespace {

constexpr char kPalmInstallTool[] = "InstApp.exe";
constexpr char kPalmInstallConduit[] = "inscn20.dll";

// A window of a program outside the system, told to cancel.
constexpr char kLstnaTitle[] = "LSTNA";
constexpr UINT kLstnaTimeoutMs = 10000;

// Creates or opens the key and stores the text as REG_SZ with its NUL
// counted, as Palm Desktop stores its "Module" values.
bool SetUserRegistryString(const char* keyPath, const char* valueName, const char* text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    LONG result = RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

class CSweeperApp {
public:
    // The whole run; the program's exit code.
    int InitInstance() {
        bool toolWritten = SetUserRegistryString(PALM_KEY_INSTALL_TOOL, PALM_VALUE_MODULE, kPalmInstallTool);
        bool conduitWritten =
            SetUserRegistryString(PALM_KEY_INSTALL_CONDUIT, PALM_VALUE_MODULE, kPalmInstallConduit);
        if (HWND window = FindWindowA(nullptr, kLstnaTitle)) {
            // Synchronous as before, but a hung program cannot keep us waiting.
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(window, WM_COMMAND, IDCANCEL, 2, SMTO_ABORTIFHUNG, kLstnaTimeoutMs, &ignored);
        }
        return toolWritten && conduitWritten ? 0 : 1;
    }
};

CSweeperApp theApp;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return theApp.InitInstance();
}
