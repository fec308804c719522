/*
 * Walks an install folder and turns the documents found there into handheld databases through the
 * loaded plug-ins. WalkConvertibleEntries holds the selection rules, and both the count and the
 * list go through it, so they pick entries alike. The counting pass also logs the entries it must
 * leave out and deletes dead shortcuts; the listing pass does neither. ConvertQueuedFiles takes
 * the list, finds the plug-in for each entry's extension and runs its Convert, while the plug-in
 * reports back through ConduitProgressCallback to the shared progress window.
 */
#include "DeferredConversion.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConduitLog.h"
#include "ConduitProgressDlg.h"
#include "FileUtils.h"
#include "PluginExports.h"
#include "PathString.h"
#include "PluginHost.h"
#include "ShellLink.h"
#include "SyncManager.h"

namespace gannet {

namespace {

struct SplitPath {
    char drive[_MAX_DRIVE] = "";
    char folder[_MAX_DIR] = "";
    char name[_MAX_FNAME] = "";
    char extension[_MAX_EXT] = "";
    explicit SplitPath(const std::string& path) {
        _splitpath_s(path.c_str(), drive, sizeof drive, folder, sizeof folder, name, sizeof name, extension,
                     sizeof extension);
    }
};

// The path a shortcut leads to, by its long names; empty when it does not
// resolve. The shell gives the short 8.3 form, which would name the
// converted database and could cut a long extension to three letters.
std::string ShortcutTarget(const std::string& link) {
    ShellLinkInfo info{};
    if (FAILED(ResolveShortcut(link.c_str(), &info))) return {};
    char longPath[kPathBufferSize];
    return GetLongPath(info.path, longPath);
}

// Calls `candidate` with each entry of the install folder that a loaded
// plug-in converts. With `report`, entries no plug-in converts are logged
// and shortcuts that no longer resolve logged and deleted.
void WalkConvertibleEntries(const std::string& installFolder, bool report,
                            const std::function<void(const char* name)>& candidate) {
    // Deletion waits until the search handle is closed, so the walk does not change the folder
    // while it is being listed.
    std::vector<std::string> brokenShortcuts;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((installFolder + "*.*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            std::string path = installFolder + name;
            if (IsShortcut(path.c_str())) {
                std::string target = ShortcutTarget(path);
                if (target.empty()) {
                    if (report) {
                        LogPrintf(kActivityError,
                                  "Unable to resolve shortcut %s - document may have moved or no longer exist.  "
                                  "Deleting shortcut",
                                  path.c_str());
                        brokenShortcuts.push_back(path);
                    }
                    continue;
                }
                path = target;
            }
            // For a shortcut this is the target's extension, so a link to Report.doc is judged as
            // .doc and not as .lnk.
            SplitPath parts(path);
            // Files that can be installed as they are need no conversion and are passed over
            // without a log entry.
            if (IsInstallableExtension(parts.extension)) continue;
            // The callback gets the name inside the install folder, even for a shortcut, so
            // ConvertQueuedFiles has to resolve the link again.
            if (FindPluginForExtension(parts.extension))
                candidate(name.c_str());
            else if (report)
                LogPrintf(kActivityError, "ERROR: Unable to find a plugin to convert %s.", path.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    for (const std::string& link : brokenShortcuts) DeleteFileA(link.c_str());
}

}  // namespace

int32_t CountConvertibleFiles(const char* installFolder) {
    int32_t count = 0;
    WalkConvertibleEntries(installFolder, true, [&](const char*) { ++count; });
    return count;
}

StringArray* ListConvertibleFiles(const char* installFolder) {
    auto names = std::make_unique<StringArray>();
    WalkConvertibleEntries(installFolder, false, [&](const char* name) { names->Add(name); });
    return names.release();
}

int LS_PLUGIN_CALL ConduitProgressCallback(int step, int total, const char* text) {
    try {
        CConduitProgressDlg* window = GetProgressWindow();
        // A step of -1 opens a new item with its step count and text; other values count as one
        // step, whatever the number.
        if (step == -1) {
            window->StartFile(total, text ? text : "");
            window->ShowFilePart(true);
        } else {
            window->StepFile();
        }
        SyncYieldCycles(1);
    } catch (...) {
        // A plug-in's progress call must never end its conversion.
    }
    return false;
}

void ConvertQueuedFiles(const char* installFolder, int32_t count, CConduitProgressDlg* window) {
    window->SetTitle("Converting files to PalmOS format...");
    window->StartOverall(count);
    window->SetLabel("Converting");
    window->ShowFilePart(false);

    // The names are collected before the first conversion, because the plug-ins write their
    // results into this same folder.
    std::unique_ptr<StringArray> names(ListConvertibleFiles(installFolder));
    std::vector<std::string> convertedDocuments;
    char message[kPluginMessageSize];
    for (int i = 0; i < names->GetSize(); ++i) {
        const std::string name = names->GetAt(i);
        window->NextFile();
        // Cleared for each entry, so an error entry can't show the text of an earlier conversion.
        message[0] = '\0';
        std::string path = std::string(installFolder) + name;
        std::string sourceFolder = installFolder;
        std::string fileName = name;
        const bool shortcut = IsShortcut(path.c_str()) != FALSE;
        if (shortcut) {
            path = ShortcutTarget(path);
            SplitPath parts(path);
            sourceFolder = std::string(parts.drive) + parts.folder;
            fileName = std::string(parts.name) + parts.extension;
        }
        SplitPath parts(path);
        HMODULE plugin = FindPluginForExtension(parts.extension);
        if (!plugin) {
            LogPrintf(kActivityError, "WARNING: unable to find a plugin to convert %s", path.c_str());
            continue;
        }
        int result;
        auto convert = PluginExport<ConvertFn>(plugin, "Convert");
        if (!convert) {
            std::snprintf(message, sizeof message,
                          "ERROR: unable to find a conversion function in the dll to convert %s.", path.c_str());
            // A nonzero result takes the same error path as a failed plug-in, which logs the
            // message just built.
            result = 1;
        } else {
            result = RunConversion(convert, sourceFolder.c_str(), installFolder, fileName.c_str(), message,
                                   ConduitProgressCallback);
        }
        if (result != 0) {
            LogPrintf(kActivityError, "ERROR: plugin returned an error converting %s (%ld): %s", name.c_str(),
                      long(result), message);
        } else {
            LogPrintf(kActivityText, "\t- Converted %s", fileName.c_str());
            // A shortcut's target is the document the user linked to, so it is not put up for
            // deletion. Documents that failed to convert stay queued too.
            if (!shortcut) convertedDocuments.push_back(path);
        }
    }
    for (const std::string& document : convertedDocuments) DeleteFileA(document.c_str());
}

}  // namespace gannet
