#pragma once
// File and folder helpers over the Windows file system; the string-only
// helpers are in PathString.h.
#include "PathString.h"

// Clears read-only, hidden, system and archive on a file, leaving its times;
// does nothing to a folder. Never reports.
void MakeFileWritable(const char* path);

// Deletes the files of a folder and its (empty, or with recurse emptied)
// subfolders, and the folder itself unless keepRoot. A junction or other
// link, the folder itself included, is removed as an entry and never
// entered. A missing folder is
// created first, so it then counts as deleted. Each failure shows a warning
// box titled "Duskwater error" and deletion goes on. Returns 0, or the
// system error number of the last failure.
int DeleteFolderTree(const char* folder, bool recurse, bool keepRoot);

// The path with each existing component replaced by its name as stored on
// disk (long name, stored case); from the first missing component on, the
// path stays as given. out is a 260-byte buffer and may be in. A path of
// more than 259 characters gives an empty result. Returns out.
char* GetLongPath(const char* in, char* out);
