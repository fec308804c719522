#pragma once
// "LS.prf" in a handheld user's folder. The desktop program and the conduit
// inside HotSync Manager both reach it; the file is opened for exclusive
// use, and the one that finds it held behaves as if it were missing.
#include "Prefs.h"

// A new object, owned by the caller: the file's preferences, or the initial
// ones (mode Ask, memory 0) when the file is missing, held, or not an
// archive of preferences. The folder may end with a backslash or not.
CLSPrefs* LoadPrefs(const char* folder);

// What LoadPrefs found: a file it read whole, none, or one it could not
// read or decode (held by another program, another schema, cut short),
// which a writer that only adds to it must leave as it is.
enum class PrefsFileState { kRead, kMissing, kUnreadable };
CLSPrefs* LoadPrefs(const char* folder, PrefsFileState& state);
// 0 written, 1 not. The old file stays whole until the new one is
// complete: the bytes go to a temporary file beside it that then replaces it.
int SavePrefs(const CLSPrefs* prefs, const char* folder);

// The fields each program owns: the desktop program sets the translation
// mode, the conduit records the handheld's memory figures.
enum class PrefsFields { kMode, kMemoryFigures };
// Writes the owned fields of prefs into the file as it is at this moment,
// so that what the other program wrote since prefs was loaded survives;
// prefs then holds what was written. 0 written, 1 not; a file that is
// there but cannot be read is not touched (found says so), and the caller
// keeps its own rule for it.
int SaveOwnedPrefs(CLSPrefs& prefs, PrefsFields owned, const char* folder, PrefsFileState& found);
