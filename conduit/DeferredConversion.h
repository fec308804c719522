#pragma once
// Converts the documents queued in an install folder, and the targets of
// the shortcuts queued there, with the loaded plug-ins into that folder.
#include <cstdint>

#include "PluginApi.h"

namespace gannet {

class CConduitProgressDlg;

// Folders end with a backslash. Logs each entry no plug-in converts and
// deletes shortcuts that no longer resolve.
int32_t CountConvertibleFiles(const char* installFolder);
// The names (without folder) of the entries to convert; the caller deletes it.
StringArray* ListConvertibleFiles(const char* installFolder);
// Converts each listed entry; converted documents are deleted, shortcuts stay.
void ConvertQueuedFiles(const char* installFolder, int32_t count, CConduitProgressDlg* window);

// The progress function handed to the plug-ins.
int LS_PLUGIN_CALL ConduitProgressCallback(int step, int total, const char* text);

}  // namespace gannet
