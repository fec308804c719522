#pragma once
// Installs the Palm database files of a handheld user's install folder on
// the handheld through Sync Manager, then moves them to the backup folder
// or deletes them.
#include <cstdint>
#include <string>

namespace gannet {

// The installer's own failure (file, memory, format); other non-zero
// results are Sync Manager's.
constexpr int32_t kInstallerFailure = -1;

// Folders end with a backslash. With noBookkeeping the installed files are
// neither read back, stamped, moved nor deleted. The first file's failure of
// all passes, or the fatal one that stopped them; 0 when every file went in.
int32_t InstallQueuedFiles(const char* installFolder, const char* backupFolder, bool noBookkeeping);

// Set when an installed resource database asks for a handheld reset; the run
// clears it at its start and resets the handheld at its end.
void ClearResetRequest();
bool ResetRequested();

// A database name made safe as a file name: \ / * ? " < > | . space : and
// control characters become '_', and a device name (CON, NUL, COM1, ...)
// gets a '_' in front.
std::string DbNameToFileName(const char* name);

}  // namespace gannet
