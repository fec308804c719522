#pragma once
// What Convert makes of its caller's arguments before it looks for a
// plug-in: its own copies of the two folders, each ending in a backslash,
// and the file name's extension. Portable, so it is tested natively.
#include "PathString.h"

struct ConvertArguments {
    char sourceFolder[kPathBufferSize];
    char destinationFolder[kPathBufferSize];
    const char* fileName;
    const char* extension;  // from the last dot of the file name, or ""
};

// Fills the copies; the caller's strings are not changed. False, with the
// reason in the 256-byte message buffer, when a folder or the file name is
// missing or a folder with its backslash does not fit 259 characters.
bool PrepareConvertArguments(const char* sourceFolder, const char* destinationFolder, const char* fileName,
                             ConvertArguments& out, char* message);
