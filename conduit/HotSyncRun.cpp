#include "HotSyncRun.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "BackupPrefs.h"
#include "ConduitLog.h"
#include "ConduitProgressDlg.h"
#include "Dialog.h"
#include "ConduitEntry.h"
#include "DeferredConversion.h"
#include "FileUtils.h"
#include "HandheldInstaller.h"
#include "PluginHost.h"
#include "PrefsFile.h"
#include "SyncManager.h"
#include "SyncServices.h"

namespace gannet {

namespace {

constexpr const char* kScratchSuffix = "temp007";

std::string WithBackslash(std::string folder) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

std::string ParentFolder(const std::string& installFolder) {
    char path[kPathBufferSize];
    std::snprintf(path, sizeof path, "%s", installFolder.c_str());
    return TruncateToParent(path);
}

// Unregisters on every way out of the run.
struct Registration {
    uint32_t handle = 0;
    bool registered = false;
    ~Registration() {
        if (registered) SyncUnregisterConduit(handle);
    }
};

void ConvertDeferredDocuments(const std::string& installFolder, bool verbose) {
    char pluginFolder[kPluginPathSize];
    // The resource module is gannet.dll itself: its plug-ins lie beside it.
    if (!GetDefaultPluginDir(pluginFolder, ui::ResourceModule())) return;
    LoadPlugins(pluginFolder, verbose);
    int32_t count = CountConvertibleFiles(installFolder.c_str());
    if (count > 0) ConvertQueuedFiles(installFolder.c_str(), count, GetProgressWindow());
    UnloadPlugins();
}

// The handheld's memory figures for the desktop program's main window. The
// file is read again at this moment and only the figures change: the user
// may have chosen another translation mode while the run went on. A file
// that cannot be read, or stays busy past the wait, is left alone, as saving
// over it would reset that mode.
void RecordHandheldMemory(const std::string& userFolder) {
    HandheldCardInfo card{};
    card.cardNo = 0;
    if (SyncReadSingleCardInfo(&card) != kSyncOk) return;
    CLSPrefs figures;
    figures.SetTotalMemory(0, card.totalRam);
    figures.SetFreeMemory(0, card.freeRam);
    PrefsFileState found;
    const PrefsSaveResult saved =
        SaveOwnedPrefs(figures, PrefsFields::kMemoryFigures, UnreadablePrefs::kLeave, userFolder.c_str(), found);
    LogPrintf(kActivityText, "Free RAM: %ld, Total RAM: %ld", long(card.freeRam), long(card.totalRam));
    // The line above reads as if the window will show these figures: say
    // when it will not.
    if (saved != PrefsSaveResult::kWritten) {
        LogPrintf(kActivityError, "The memory figures could not be recorded in %s: %s.",
                  PrefsFilePath(userFolder.c_str()).c_str(), DescribePrefsSaveFailure(saved));
    }
}

}  // namespace

int32_t RunHotSync(int32_t syncType, const char* installFolderArg) {
    if (syncType == kSyncTypeDoNothing) {
        LogText(kActivityText, "Lodestow: Sync configured to Do Nothing - exiting.");
        return 0;
    }
    const bool noBookkeeping = syncType == kSyncTypeNoBookkeeping;
    ClearResetRequest();
    std::string installFolder = installFolderArg;
    const std::string userFolder = ParentFolder(installFolder);

    const BackupPrefs backup = ReadBackupPrefFlags(userFolder);
    const bool verbose = (backup.flags & kBackupFlagVerbose) != 0;
    const std::string backupName = BackupFolderName(backup.backupName);
    std::string backupFolder = userFolder + backupName;

    // Left over by earlier versions; kept inside the user's own folder rather
    // than wherever HotSync Manager's current folder happens to be.
    const std::string scratch = backupName.substr(0, backupName.size() - 1) + kScratchSuffix;
    DeleteFolderTree((userFolder + scratch).c_str(), true, false);

    Registration registration;
    if (int32_t result = SyncRegisterConduit(&registration.handle); result != kSyncOk) return result;
    registration.registered = true;
    LogText(kActivityText, "Lodestow HotSync install conduit");
    LogPrintf(kActivityText, "Version: %s", kConduitVersionText);
    CreateDirectoryA(installFolder.c_str(), nullptr);
    installFolder = WithBackslash(installFolder);
    backupFolder = WithBackslash(backupFolder);
    DestroyProgressWindow();

    if (ToggleRunMarker(userFolder)) ConvertDeferredDocuments(installFolder, verbose);
    int32_t result = InstallQueuedFiles(installFolder.c_str(), backupFolder.c_str(), noBookkeeping);
    DestroyProgressWindow();

    RecordHandheldMemory(userFolder);
    LogText(kActivityConduitDone, "Lodestow");
    if (ResetRequested()) {
        const int32_t reset = RetryOnLostConnection([] { return SyncRebootSystem(); });
        if (reset != kSyncOk) LogPrintf(kActivityError, "ERROR: unable to signal device reset (%ld)", long(reset));
        // The install's failure matters more to the user than the reset's.
        if (result == kSyncOk) result = reset;
    }
    return result;
}

}  // namespace gannet
