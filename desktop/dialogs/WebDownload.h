#pragma once
// Items dropped on the main window through OLE: a dropped file goes the
// ordinary add-file way; dropped text is taken as a web link to a zip
// archive, which is downloaded and converted at once for the current user
// by the plug-in that accepts ".zip".
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

// WM_DROPPED_ITEM: its lParam is a string made by NewDroppedItemString,
// which the receiver frees.
#include "DropTarget.h"

// What the download needs of the main window, handed in by the window so
// that the download knows nothing of it.
struct DropReceiver {
    HWND window = nullptr;  // parent of the progress window, owner of the boxes
    int userIndex = -1;     // the current user; -1 when there is none
    // Queue a dropped file for the user; read the install list again.
    std::function<void(const char* path)> addFile;
    std::function<void()> refreshInstallList;
};

// A heap copy of the text for lParam of WM_DROPPED_ITEM; null when out of
// memory. Sender and receiver agree on the allocator through this function.
char* NewDroppedItemString(const char* text);

// The handler of WM_DROPPED_ITEM; frees the string in every case. Returns 0.
LRESULT DownloadDroppedLink(WPARAM wParam, LPARAM lParam, const DropReceiver& receiver);

// True when the text contains "zip" (callers lower-case it first).
bool ContainsZip(const char* text);
// Writes the data to "lsdownload.zip" in the temporary folder and converts
// it for the receiver's user: 0 converted (or attempted), 1 not.
int SaveAndConvertDownload(const uint8_t* data, size_t size, const DropReceiver& receiver);
