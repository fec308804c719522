#pragma once
// Shared by the Wine tests of the CSV plug-in DLLs.
#include <windows.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "host/PluginApi.h"

namespace csvtest {

// What the plug-in reported through the host's progress function.
inline std::vector<std::string>& RecordedProgress() {
    static std::vector<std::string> calls;
    return calls;
}

inline int LS_PLUGIN_CALL RecordProgress(int step, int total, const char* text) {
    RecordedProgress().push_back(std::to_string(step) + "/" + std::to_string(total) + " " + text);
    return 0;
}

// The names of the files (not folders) in a folder given with its trailing
// backslash: a failed conversion must leave nothing behind.
inline std::vector<std::string> FileNamesIn(const std::string& folder) { return testkit::NamesIn(folder); }

// The test program's folder, where the build puts the plug-in DLLs.
inline std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

template <typename Fn>
Fn PluginExport(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace csvtest
