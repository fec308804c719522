#include "FileUtils.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

void MakeFileWritable(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA status;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &status)) return;
    if (status.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return;
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
}

namespace {

void DeleteWarning(const char* format, const std::string& path, DWORD error) {
    char text[kPathBufferSize + 64];
    std::snprintf(text, sizeof text, format, path.c_str(), static_cast<long>(error));
    MessageBoxA(nullptr, text, "Duskwater error", MB_ICONERROR);
}

// The error of deleting one entry; a path too long for the ANSI calls
// cannot be reached through them.
template <typename Delete>
DWORD DeleteEntry(const std::string& path, Delete remove) {
    if (path.size() >= kPathBufferSize) return ERROR_FILENAME_EXCED_RANGE;
    return remove(path.c_str()) ? ERROR_SUCCESS : GetLastError();
}

constexpr const char* kFileWarning = "WARNING: unable to delete file %s (%ld)";
constexpr const char* kFolderWarning = "WARNING: unable to delete directory %s (%ld)";

}  // namespace

int DeleteFolderTree(const char* folder, bool recurse, bool keepRoot) {
    const std::string root = folder;
    if (root.size() + std::strlen("\\*.*") >= kPathBufferSize) return ERROR_FILENAME_EXCED_RANGE;
    if (!CreateDirectoryA(folder, nullptr)) {
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS) return static_cast<int>(error);
    }

    std::vector<std::string> files, folders;
    WIN32_FIND_DATAA found;
    const DWORD rootAttributes = GetFileAttributesA(folder);
    const bool rootIsLink =
        rootAttributes != INVALID_FILE_ATTRIBUTES && (rootAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    HANDLE search = rootIsLink ? INVALID_HANDLE_VALUE : FindFirstFileA((root + "\\*.*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            const std::string path = root + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // A junction or folder link leads out of the tree: only the
                // link itself is removed, never what it points at.
                if (recurse && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    DeleteFolderTree(path.c_str(), true, true);
                folders.push_back(path);
            } else {
                files.push_back(path);
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }

    DWORD result = ERROR_SUCCESS;
    for (const std::string& path : files) {
        const DWORD error = DeleteEntry(path, [](const char* file) {
            MakeFileWritable(file);
            return DeleteFileA(file);
        });
        if (error != ERROR_SUCCESS) DeleteWarning(kFileWarning, path, result = error);
    }
    for (const std::string& path : folders) {
        const DWORD error = DeleteEntry(path, [](const char* subfolder) { return RemoveDirectoryA(subfolder); });
        if (error != ERROR_SUCCESS) DeleteWarning(kFolderWarning, path, result = error);
    }
    if (!keepRoot && !RemoveDirectoryA(folder)) DeleteWarning(kFolderWarning, root, result = GetLastError());
    return static_cast<int>(result);
}

char* GetLongPath(const char* in, char* out) {
    const std::string given = in;
    if (given.size() >= kPathBufferSize) {
        out[0] = '\0';
        return out;
    }
    const std::string expanded = ExpandLongPath(given, [](const std::string& path, std::string& storedName) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(path.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return false;
        FindClose(search);
        storedName = found.cFileName;
        return true;
    });
    std::memcpy(out, expanded.c_str(), expanded.size() + 1);
    return out;
}
