/*
 * Gives tests folders of their own and plain byte-for-byte file access. A TempFolder claims a new
 * folder by creating it and has RemoveTree delete it on destruction. Folder paths end in a
 * backslash here, so names are simply appended; RemoveTree accepts them without one too.
 */
#include "TempFolder.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace testkit {

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    for (;;) {
        char name[MAX_PATH + 64];
        std::snprintf(name, sizeof name, "%sls%lu_%u\\", base, GetCurrentProcessId(), counter++);
        // Creation fails for a name that already exists, so success means the folder is new.
        // Otherwise the next counter value is tried: ls1234_0, then ls1234_1 for process 1234.
        if (CreateDirectoryA(name, nullptr)) {
            path_ = name;
            return;
        }
    }
}

TempFolder::~TempFolder() { RemoveTree(path_); }

std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path, length);
    // Keeps the last backslash: "C:\out\tests.exe" gives "C:\out\".
    return text.substr(0, text.find_last_of('\\') + 1);
}

std::vector<std::string> NamesIn(const std::string& folder, bool withFolders) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (name != "." && name != ".." && (withFolders || !isFolder)) names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The order in which a search returns names depends on the file system; sorting makes the
    // lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveTree(const std::string& path) {
    std::string folder = path;
    // TempFolder passes a trailing backslash and the recursive call does not; both must end up
    // with a single one before the pattern.
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            std::string child = folder + "\\" + name;
            // A read-only attribute would make the deletion fail.
            SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileA(child.c_str());
        } while (FindNextFileA(search, &found));
        // The search has to be closed before the folder is removed, because its handle keeps the
        // folder in use.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool FileExists(const std::string& path) {
    // True for folders as well as files, since both have attributes.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace testkit
