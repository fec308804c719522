#pragma once
// What the conduit reads of the Duskwater backup product's settings, and
// the marker that makes deferred conversion run on every second HotSync.
#include <cstdint>
#include <string>

namespace gannet {

// Turns on the plug-in host's verbose log entries.
constexpr uint8_t kBackupFlagVerbose = 0x10;

struct BackupPrefs {
    std::string backupName;  // the last component of the path line, as written
    uint8_t flags = 0;
};

// "DW.prf" in the user folder; a missing file gives an empty name and no flags.
BackupPrefs ReadBackupPrefFlags(const std::string& userFolder);

// The backup folder's name below the user folder, ending in a backslash:
// the name from "DW.prf" when it is one plain folder name (a trailing
// backslash allowed), else "Backup\". The installed files are moved there
// and a scratch folder beside it is deleted, so no other name may lead out
// of the user folder.
std::string BackupFolderName(const std::string& backupName);

// Deletes "ls.run" in the user folder when it is there (false), otherwise
// creates it (true, even when it cannot be created).
bool ToggleRunMarker(const std::string& userFolder);

}  // namespace gannet
