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

// Deletes "ls.run" in the user folder when it is there (false), otherwise
// creates it (true, even when it cannot be created).
bool ToggleRunMarker(const std::string& userFolder);

}  // namespace gannet
