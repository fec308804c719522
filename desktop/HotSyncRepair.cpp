#include "HotSyncRepair.h"

#include "HotSyncKeys.h"
#include "MessageBox.h"
#include "HotSyncApi.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Rewrites "Module" of an existing key to path unless the registered module
// already names moduleName (in any folder, any case). Keys and values are
// never created: a Palm Desktop without them is left alone.
bool RepairModuleValue(const char* keyName, const char* moduleName, const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyName, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) {
        return false;
    }
    bool changed = false;
    char value[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH;
    if (RegQueryValueExA(key, PALM_VALUE_MODULE, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) ==
        ERROR_SUCCESS) {
        value[std::min<DWORD>(size, MAX_PATH)] = '\0';
        if (Lower(value).find(Lower(moduleName)) == std::string::npos) {
            // Palm Desktop's "Module" values carry their NUL.
            RegSetValueExA(key, PALM_VALUE_MODULE, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                           static_cast<DWORD>(std::strlen(path) + 1));
            changed = true;
        }
    }
    RegCloseKey(key);
    return changed;
}

bool FileCanBeRead(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

}  // namespace

void RepairHotSyncRegistration() {
    // The current folder is the program's own when it is started through
    // its SendTo shortcut.
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);

    char conduitPath[MAX_PATH * 2];
    std::snprintf(conduitPath, sizeof conduitPath, "%s\\%s", folder, "gannet.dll");
    bool conduitChanged =
        FileCanBeRead(conduitPath) && RepairModuleValue(PALM_KEY_INSTALL_CONDUIT, "gannet.dll", conduitPath);

    char toolPath[MAX_PATH * 2];
    std::snprintf(toolPath, sizeof toolPath, "%s\\%s", folder, "Lodestow.exe");
    bool toolChanged = RepairModuleValue(PALM_KEY_INSTALL_TOOL, "Lodestow.exe", toolPath);

    if (conduitChanged) {
        ui::ShowMessage("My registry entries were corrupted and have been fixed.  HotSync Manager will now be restarted.",
                        "Auto-Repair", MB_OK | MB_TASKMODAL);
        HotSyncControl(kHotSyncRestart, 0);
    }
    if (toolChanged) {
        ui::ShowMessage(
            "My registry entries were corrupted and have been fixed.  If you use the Palm Desktop applcation you may need to restart it.",
            "Auto-Repair", MB_OK | MB_TASKMODAL);
    }
}
