#include "HotSyncKeys.h"

#include <cstdio>

void MarkUserForInstall(uint32_t userId) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, PALM_KEY_HOTSYNC, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) {
        return;
    }
    // HotSync Manager names the flag with the id as a signed 32-bit number.
    char name[32];
    std::snprintf(name, sizeof name, PALM_VALUE_INSTALL_FORMAT, static_cast<long>(static_cast<int32_t>(userId)));
    DWORD one = 1;
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
}

char* ReadInstallSubfolder(char* buffer, DWORD* length) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, PALM_KEY_INSTALL_CONDUIT, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    DWORD capacity = *length;
    LONG result = RegQueryValueExA(key, PALM_VALUE_DIRECTORY, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), length);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || capacity == 0) {
        return nullptr;
    }
    // A value stored without its NUL is ended here all the same.
    buffer[*length < capacity ? *length : capacity - 1] = '\0';
    return buffer;
}
