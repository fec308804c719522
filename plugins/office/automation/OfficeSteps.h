#pragma once
// What the three Office plug-ins do alike around their automation calls:
// progress reports, the files a save made, and removing them again when the
// conversion fails after the save was asked for.
#include <windows.h>

#include <map>
#include <string>
#include <utility>

#include "host/PluginApi.h"
#include "plugins/office/automation/Automation.h"
#include "plugins/shell/ConvertPrologue.h"

namespace office {

// The host's progress function: Begin reports (-1, total, file name), Step
// (n, total, file name). Its results are not used.
class ProgressSteps {
public:
    ProgressSteps(ProgressCallback progress, int total, const char* fileName)
        : progress_(progress), total_(total), fileName_(fileName) {}
    void Begin() { Step(-1); }
    void Step(int step) {
        if (progress_ != nullptr) progress_(step, total_, fileName_);
    }

private:
    ProgressCallback progress_;
    int total_;
    const char* fileName_;
};

// The files of a folder matching a pattern, with their last write times.
using FolderSnapshot = std::map<std::string, FILETIME>;
FolderSnapshot SnapshotFolder(const std::string& folder, const char* pattern);

// Creates the folder when it does not exist, then deletes every file of
// folder + pattern that `before` does not hold unchanged (null: every
// file). 0, or the system error of the last delete that failed.
DWORD DeleteMatchingFiles(const std::string& folder, const char* pattern, const FolderSnapshot* before = nullptr);

// Once the application was asked to save, a conversion that then fails
// removes what the save wrote: an output left in the install folder would
// be taken for a document and converted at the next HotSync operation.
class SavedOutput {
public:
    explicit SavedOutput(const std::string& outputPath);
    ~SavedOutput();
    SavedOutput(const SavedOutput&) = delete;
    SavedOutput& operator=(const SavedOutput&) = delete;

    // Pictures the save may write beside the output, matched by pattern.
    void WatchPictures(const std::string& folder, const char* pattern);
    // Called just before the save: an output file that is there already and
    // that the save then leaves untouched is not the save's to remove.
    void SaveRequested();
    // The pictures the save wrote (after a successful save).
    void DeleteNewPictures();
    void Keep() { keep_ = true; }

private:
    std::string outputFolder_;
    std::string outputName_;
    std::string pictureFolder_;
    const char* picturePattern_ = nullptr;
    FolderSnapshot picturesBefore_;
    FolderSnapshot outputBefore_;
    bool saveRequested_ = false;
    bool keep_ = false;
};

// Whether a thread without COM ends the conversion at once with "Unable to
// initialize OLE" (Word), or is left for the creation to report.
enum class OleStart { kMustSucceed, kResultIgnored };

// The first steps of every Office plug-in's Convert: the paths (refused
// when too long), OLE, then the application. False, with the reason in the
// message buffer, when one fails.
bool StartOfficeConversion(const char* sourceFolder, const char* destinationFolder, const char* fileName,
                           const char* outputExtension, OleStart oleStart, char* message,
                           plugin_shell::ConversionPaths& paths, AutomationSession& session);

// The result of Convert once the calls are done: 1 with the first failure's
// text, else -1 with the intermediate file's name (no folder), the output
// then kept.
int FinishOfficeConversion(const AutomationSession& session, SavedOutput& output, const std::string& intermediate,
                           char* message);

}  // namespace office
