#pragma once
// The install list: one row per entry of a user's install folder, a
// shortcut shown as the document it points to. Each row's item data is a
// heap copy of the entry's own path, which Remove deletes.
#include <windows.h>

#include <cstdint>
#include <string>

// "%ldK" of the size in whole K, never less than 1K.
std::string InstallSizeText(uint32_t bytes);
// Adds a row for every entry of the folder (which ends with a backslash).
// Shortcuts that no longer resolve are reported to owner and deleted.
void FillInstallList(HWND owner, HWND list, const std::string& installFolder);
// Deletes the path held by every row of the dialog's list and clears it.
void FreeListItemData(HWND dialog, int listId);
// Asks whether the selected rows' entries should go and deletes them; true
// when the person agreed (the list is then out of date).
bool RemoveSelectedEntries(HWND owner, HWND list, const char* userName);
