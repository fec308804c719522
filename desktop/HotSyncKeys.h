#pragma once
// HotSync Manager's and Palm Desktop's registry settings that Lodestow
// reads and keeps pointing at its own programs.
#include <windows.h>

#include <cstdint>

#include "PalmDesktopNames.h"

// Sets HotSync Manager's "Install%ld" flag of a user, so the next HotSync
// operation runs the install conduit. The key is never created.
void MarkUserForInstall(uint32_t userId);
// The install subfolder name HotSync Manager gives every user; null when
// the key or the value "Directory" cannot be read.
char* ReadInstallSubfolder(char* buffer, DWORD* length);
