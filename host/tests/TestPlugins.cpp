#include "TestPlugins.h"

#include <windows.h>

#include <stdexcept>

#include "TempFolder.h"

namespace hosttest {

std::string ProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

void CopyTestPlugin(const std::string& folder, const std::string& plugin, const std::string& asName) {
    const std::string target = folder + (asName.empty() ? plugin : asName);
    if (!CopyFileA((ProgramFolder() + plugin).c_str(), target.c_str(), FALSE))
        throw std::runtime_error("cannot copy test plug-in " + plugin);
}

void WriteBrokenPlugin(const std::string& folder, const std::string& name) {
    testkit::WriteFileBytes(folder + name, "this is not a program file");
}

std::string FirstListedDll(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.dll").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return "";
    FindClose(search);
    return found.cFileName;
}

}  // namespace hosttest
