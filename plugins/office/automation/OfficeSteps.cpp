#include "plugins/office/automation/OfficeSteps.h"

#include <vector>

namespace office {

namespace {

bool SameTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

}  // namespace

FolderSnapshot SnapshotFolder(const std::string& folder, const char* pattern) {
    FolderSnapshot files;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files[found.cFileName] = found.ftLastWriteTime;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return files;
}

DWORD DeleteMatchingFiles(const std::string& folder, const char* pattern, const FolderSnapshot* before) {
    CreateDirectoryA(folder.c_str(), nullptr);
    DWORD lastError = 0;
    for (const auto& [name, written] : SnapshotFolder(folder, pattern)) {
        if (before != nullptr) {
            auto kept = before->find(name);
            if (kept != before->end() && SameTime(kept->second, written)) continue;
        }
        if (!DeleteFileA((folder + name).c_str())) lastError = GetLastError();
    }
    return lastError;
}

SavedOutput::~SavedOutput() {
    if (!saveRequested_ || keep_) return;
    DeleteFileA(outputPath_.c_str());
    DeleteNewPictures();
}

void SavedOutput::WatchPictures(const std::string& folder, const char* pattern) {
    pictureFolder_ = folder;
    picturePattern_ = pattern;
    picturesBefore_ = SnapshotFolder(folder, pattern);
}

void SavedOutput::DeleteNewPictures() {
    if (picturePattern_ != nullptr) DeleteMatchingFiles(pictureFolder_, picturePattern_, &picturesBefore_);
}

}  // namespace office
