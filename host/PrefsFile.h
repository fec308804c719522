#pragma once
// "LS.prf" in a handheld user's folder. The desktop program and the conduit
// inside HotSync Manager both reach it, at any moment: every load and save
// below runs under one lock that both take (PrefsFileLock.h), and waits for
// it and for a file held open elsewhere, for a bounded time.
#include <string>

#include "Prefs.h"

// A new object, owned by the caller: the file's preferences, or the initial
// ones (mode Ask, memory 0) when the file is missing, busy, or not an
// archive of preferences. The folder may end with a backslash or not.
CLSPrefs* LoadPrefs(const char* folder);

// What LoadPrefs found: a file it read whole; none; one it could not read or
// decode (another schema, cut short); or one still held by someone else
// when the wait ran out, of which nothing is known. A writer that changes
// only its own fields must leave an unreadable or busy file as it is.
enum class PrefsFileState { kRead, kMissing, kUnreadable, kBusy };
CLSPrefs* LoadPrefs(const char* folder, PrefsFileState& state);
// 0 written, 1 not (also when the file stayed busy or is read-only). The
// old file stays whole until the new one is complete: the bytes go to a
// temporary file of this process beside it, which then replaces it.
int SavePrefs(const CLSPrefs* prefs, const char* folder);

// The fields each program owns: the desktop program sets the translation
// mode, the conduit records the handheld's memory figures.
enum class PrefsFields { kMode, kMemoryFigures };
// What a writer of its own fields does with a file that is there but cannot
// be read: leave it, or put the whole of its own preferences in its place.
enum class UnreadablePrefs { kLeave, kReplace };
// What became of a save of owned fields: written, or why not. Busy: held
// by someone else past the wait. Denied: Windows refused the file or the
// folder (a read-only file, or rights the user lacks). Unreadable: left, as
// the writer asked. Failed: any other error, as a full disk.
enum class PrefsSaveResult { kWritten, kBusy, kDenied, kUnreadable, kFailed };
// Reads the file and writes the owned fields of prefs into it, under one
// hold of the lock, so that what the other program wrote since prefs was
// loaded survives; prefs then holds what was written. found tells what the
// file was. A busy file is never written.
PrefsSaveResult SaveOwnedPrefs(CLSPrefs& prefs, PrefsFields owned, UnreadablePrefs unreadable, const char* folder,
                               PrefsFileState& found);
// Why a save was not written, in words for the user: "the file is in use
// by another program", ...; empty for kWritten.
const char* DescribePrefsSaveFailure(PrefsSaveResult result);
// The path of the folder's "LS.prf", for messages: one backslash between.
std::string PrefsFilePath(const char* folder);
