/*
 * Shows the entries of an install folder in a two-column list and deletes the ones the user picks.
 * Each row's item data is a heap copy of the entry's path, made when the row is added.
 * FillInstallList only appends, so a caller rebuilding the list first runs FreeListItemData, then
 * deletes the rows, then fills; deleting rows first would lose the copies. RemoveSelectedEntries
 * touches files but not rows, which leaves the rebuild to the caller.
 */
#include "InstallList.h"

#include "FileUtils.h"
#include "MessageBox.h"
#include "ShellLink.h"

#include <commctrl.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void StopBox(HWND owner, const std::string& text) {
    MessageBoxA(owner, text.c_str(), "Lodestow Error", MB_OK | MB_ICONSTOP);
}

// The document's length, or 0 (reported) when it cannot be opened.
uint32_t DocumentSize(HWND owner, const char* shownName, const char* target) {
    FILE* file = std::fopen(target, "rb");
    if (!file) {
        StopBox(owner, ui::Format("Unable to open %s - document may have moved or no longer exist.", shownName));
        return 0;
    }
    uint32_t size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long end = std::ftell(file);
        // ftell gives -1 on failure, which is counted as an empty document.
        size = end > 0 ? static_cast<uint32_t>(end) : 0;
    }
    std::fclose(file);
    return size;
}

void AddRow(HWND list, const std::string& shownName, const std::string& fullPath, uint32_t size) {
    char* itemPath = new char[fullPath.size() + 1];
    std::memcpy(itemPath, fullPath.c_str(), fullPath.size() + 1);
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // An index past the end makes the control append the row; the index it really got is returned
    // and used for the size column.
    item.iItem = INT_MAX;
    item.pszText = const_cast<char*>(shownName.c_str());
    item.lParam = reinterpret_cast<LPARAM>(itemPath);
    int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) {
        // The control did not take the item, so the copy has no row to own it and is freed here.
        delete[] itemPath;
        return;
    }
    std::string sizeText = InstallSizeText(size);
    LVITEMA sub{};
    sub.iSubItem = 1;
    sub.pszText = sizeText.data();
    SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&sub));
}

}  // namespace

std::string InstallSizeText(uint32_t bytes) {
    // Rounds down, except that nothing shows as zero: 5000 bytes give 4K, 1023 bytes give 1K.
    uint32_t kilobytes = bytes >> 10;
    return ui::Format("%luK", static_cast<unsigned long>(kilobytes ? kilobytes : 1));
}

void FillInstallList(HWND owner, HWND list, const std::string& installFolder) {
    WIN32_FIND_DATAA entry{};
    HANDLE search = FindFirstFileA((installFolder + "*.*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0) {
            continue;
        }
        std::string fullPath = installFolder + entry.cFileName;
        if (IsShortcut(entry.cFileName)) {
            ShellLinkInfo link{};
            if (FAILED(ResolveShortcut(fullPath.c_str(), &link))) {
                StopBox(owner, ui::Format("Unable to resolve shortcut %s - document may have moved or no longer "
                                          "exist.  Deleting shortcut.",
                                          fullPath.c_str()));
                DeleteFileA(fullPath.c_str());
                continue;
            }
            char shownName[MAX_PATH] = {};
            GetLongPath(link.path, shownName);
            // The row shows the document's path and size but keeps the shortcut's own path, so
            // removing it deletes the shortcut and leaves the document alone. A document that
            // cannot be opened still gets a row, shown as 1K.
            AddRow(list, shownName, fullPath, DocumentSize(owner, shownName, link.path));
        } else {
            AddRow(list, entry.cFileName, fullPath, entry.nFileSizeLow);
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}

void FreeListItemData(HWND dialog, int listId) {
    HWND list = GetDlgItem(dialog, listId);
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        LVITEMA item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) {
            continue;
        }
        delete[] reinterpret_cast<char*>(item.lParam);
        // Cleared so that a second call on the same rows deletes a null pointer, which does
        // nothing.
        item.lParam = 0;
        SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
}

bool RemoveSelectedEntries(HWND owner, HWND list, const char* userName) {
    std::string names;
    std::vector<std::string> paths;
    // The search begins after the row it is given: -1 starts at the top, and -1 as the answer
    // means no further selected row.
    for (int row = -1;
         (row = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, row, MAKELPARAM(LVNI_SELECTED, 0)))) != -1;) {
        char name[MAX_PATH + 1] = {};
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = row;
        item.pszText = name;
        item.cchTextMax = sizeof name;
        if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) {
            continue;
        }
        names += name;
        names += "\n";
        if (item.lParam) {
            // Copied into a string of its own: while the question below is open, a refresh may
            // free the item data.
            paths.push_back(reinterpret_cast<const char*>(item.lParam));
        }
    }
    if (names.empty()) {
        return false;
    }
    std::string question = ui::Format(
        "You have selected to remove the following file(s).  By doing so, \nthey will not be installed onto %s's "
        "handheld during the next HotSync operation. \nAre you sure you want to remove the file(s)?\n\n%s",
        userName, names.c_str());
    if (MessageBoxA(owner, question.c_str(), "Lodestow", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return false;
    }
    // A failed deletion is not reported: the entry simply shows again.
    for (const std::string& path : paths) {
        DeleteFileA(path.c_str());
    }
    return true;
}
