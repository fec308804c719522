#pragma once
// The handheld users that Palm Desktop knows, read once at start-up, and
// the folders the install core writes into.
#include <windows.h>

#include <cstdint>

struct UserRecord {
    char name[255];
    char subfolder[260];
    uint32_t id;
};

short LoadUsers();
void FreeUsers();
UserRecord* GetUsers();
int GetUserCount();
// Palm Desktop's root folder, ending with a backslash.
char* GetRootFolder(char* buffer, int16_t* length);
int FillUserCombo(HWND combo);
int FindUserByName(const char* name);
UserRecord* GetUserRecord(int index);

// Module folders filled by LoadUsers.
const char* RootFolder();
const char* InstallSubfolderName();
const char* PluginInstallFolder();
