#pragma once
// What the conduit reads of the Duskwater backup product's settings, and
// the marker that makes deferred conversion run on every second HotSync.
#include <string>

#include "BackupPrefsFormat.h"

namespace gannet {

// "DW.prf" in the user folder; a missing or unreadable file gives an empty
// name and no flags.
BackupPrefs ReadBackupPrefFlags(const std::string& userFolder);

// Deletes "ls.run" in the user folder when it is there (false), otherwise
// creates it (true, even when it cannot be created).
bool ToggleRunMarker(const std::string& userFolder);

}  // namespace gannet
