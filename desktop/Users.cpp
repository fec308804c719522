/*
 * Keeps the users and folder names in module-level storage, which the accessors hand out without
 * copying. LoadUsers fills it and must run before the others are of use; it first drops the old
 * array, so record pointers taken earlier dangle after a reload or after FreeUsers. A user is
 * known by its index in the array, which the lookups return and accept.
 */
#include "Users.h"

#include "HotSyncKeys.h"
#include "PluginHost.h"
#include "UserData.h"

#include <cstdio>
#include <cstring>

namespace {
char g_rootFolder[MAX_PATH];
char g_installSubfolder[MAX_PATH];
char g_pluginInstallFolder[MAX_PATH];
UserRecord* g_users = nullptr;
int g_userCount = 0;
}  // namespace

const char* RootFolder() {
    return g_rootFolder;
}

const char* InstallSubfolderName() {
    return g_installSubfolder;
}

const char* PluginInstallFolder() {
    return g_pluginInstallFolder;
}

char* GetRootFolder(char* buffer, int16_t* length) {
    UserDataGetRootFolder(buffer, length);
    return buffer;
}

short LoadUsers() {
    FreeUsers();
    GetDefaultPluginDir(g_pluginInstallFolder, nullptr);

    g_installSubfolder[0] = '\0';
    DWORD subfolderLength = MAX_PATH;
    if (!ReadInstallSubfolder(g_installSubfolder, &subfolderLength)) {
        // A failed read may have left something in the buffer, so it is emptied again.
        g_installSubfolder[0] = '\0';
    }

    int16_t rootLength = MAX_PATH;
    g_rootFolder[0] = '\0';
    GetRootFolder(g_rootFolder, &rootLength);
    g_rootFolder[MAX_PATH - 1] = '\0';

    short count = UserDataGetUserCount();
    // Zero or a negative count goes back to the caller as it came. The array is already null and
    // its count 0, so the accessors then show an empty list.
    if (count <= 0) {
        return count;
    }
    // The parentheses zero every record, so a query that writes nothing leaves an empty string or
    // an id of 0.
    g_users = new UserRecord[count]();
    g_userCount = count;
    for (short index = 0; index < count; ++index) {
        UserRecord& user = g_users[index];
        UserDataGetUserId(index, &user.id);
        // Set anew for each user because the call gets a pointer to it and may change it.
        int16_t nameLength = sizeof user.name;
        UserDataGetUserName(user.id, user.name, &nameLength);
        user.name[sizeof user.name - 1] = '\0';
        int16_t folderLength = sizeof user.subfolder;
        UserDataGetUserSubfolder(user.id, user.subfolder, &folderLength);
        user.subfolder[sizeof user.subfolder - 1] = '\0';

        // Usually there already; a missing user folder is not made here.
        char installFolder[MAX_PATH * 3];
        // The root already ends with a backslash, so "C:\Palm\", "AnnB" and "Install" give
        // "C:\Palm\AnnB\Install".
        std::snprintf(installFolder, sizeof installFolder, "%s%s\\%s", g_rootFolder, user.subfolder,
                      g_installSubfolder);
        CreateDirectoryA(installFolder, nullptr);
    }
    return count;
}

void FreeUsers() {
    delete[] g_users;
    g_users = nullptr;
    g_userCount = 0;
}

UserRecord* GetUsers() {
    return g_users;
}

int GetUserCount() {
    return g_userCount;
}

// Names go in by array order, so a combo box position equals a user index only if the box was
// empty and does not sort.
int FillUserCombo(HWND combo) {
    for (int i = 0; i < g_userCount; ++i) {
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_users[i].name));
    }
    return g_userCount;
}

// Ignores case and returns the first match, or -1, which GetUserRecord turns into null.
int FindUserByName(const char* name) {
    for (int i = 0; i < g_userCount; ++i) {
        if (lstrcmpiA(g_users[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

UserRecord* GetUserRecord(int index) {
    if (index < 0 || index >= g_userCount) {
        return nullptr;
    }
    return &g_users[index];
}
