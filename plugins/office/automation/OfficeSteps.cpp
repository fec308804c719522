/*
 * Compares folder contents before and after a save to tell which files the save made, and frames a
 * conversion with common start and finish steps. WatchPictures and SaveRequested take their
 * snapshots and so must run before the save. FinishOfficeConversion then either keeps the output
 * or leaves its removal to the destructor of SavedOutput.
 */
#include "plugins/office/automation/OfficeSteps.h"

#include <vector>

#include "plugins/shell/TextBuffers.h"

namespace office {

namespace {

bool SameTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

}  // namespace

// Folder and pattern are simply joined, so the folder must end in a separator. Subfolders are
// skipped, and no match gives an empty map.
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
    // The result is ignored, since the call also fails when the folder exists.
    CreateDirectoryA(folder.c_str(), nullptr);
    DWORD lastError = 0;
    // The listing is complete before the first delete, so deleting cannot disturb the search.
    for (const auto& [name, written] : SnapshotFolder(folder, pattern)) {
        if (before != nullptr) {
            auto kept = before->find(name);
            // A file the save overwrote has a new write time and is therefore deleted, though its
            // name was there before.
            if (kept != before->end() && SameTime(kept->second, written)) continue;
        }
        if (!DeleteFileA((folder + name).c_str())) lastError = GetLastError();
    }
    return lastError;
}

SavedOutput::SavedOutput(const std::string& outputPath) {
    // Without a separator npos + 1 wraps to 0, leaving the folder empty. For "C:\out\a.htm" the
    // value is 7, which splits it into "C:\out\" and "a.htm".
    const std::size_t slash = outputPath.find_last_of("\\/") + 1;
    outputFolder_ = outputPath.substr(0, slash);
    outputName_ = outputPath.substr(slash);
}

SavedOutput::~SavedOutput() {
    if (!saveRequested_ || keep_) return;
    DeleteMatchingFiles(outputFolder_, outputName_.c_str(), &outputBefore_);
    DeleteNewPictures();
}

void SavedOutput::SaveRequested() {
    saveRequested_ = true;
    outputBefore_ = SnapshotFolder(outputFolder_, outputName_.c_str());
}

void SavedOutput::WatchPictures(const std::string& folder, const char* pattern) {
    pictureFolder_ = folder;
    // Only the pointer is kept, so the pattern must outlive this object.
    picturePattern_ = pattern;
    picturesBefore_ = SnapshotFolder(folder, pattern);
}

void SavedOutput::DeleteNewPictures() {
    if (picturePattern_ != nullptr) DeleteMatchingFiles(pictureFolder_, picturePattern_, &picturesBefore_);
}

bool StartOfficeConversion(const char* sourceFolder, const char* destinationFolder, const char* fileName,
                           const char* outputExtension, OleStart oleStart, char* message,
                           plugin_shell::ConversionPaths& paths, AutomationSession& session) {
    if (!plugin_shell::PrepareConversion(sourceFolder, destinationFolder, fileName, outputExtension,
                                         plugin_shell::DatabaseNaming::kBaseNameCut31, message, paths)) {
        return false;
    }
    if (oleStart == OleStart::kMustSucceed && !ComInitialisedOnThisThread()) {
        plugin_shell::WriteMessage(message, "Unable to initialize OLE");
        return false;
    }
    if (session.Start()) return true;
    plugin_shell::WriteMessage(message, session.FailureText());
    return false;
}

int FinishOfficeConversion(const AutomationSession& session, SavedOutput& output, const std::string& intermediate,
                           char* message) {
    if (session.Failed()) {
        plugin_shell::WriteMessage(message, session.FailureText());
        return 1;
    }
    // Has to happen before `output` is destroyed, or its destructor would delete the file just
    // named to the host.
    output.Keep();
    plugin_shell::WriteMessage(message, intermediate);
    return kConvertIntermediate;
}

}  // namespace office
