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

namespace {

const char kProgramKey[] = "Software\\Lodestow";

}  // namespace

InstallRootValue::InstallRootValue() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    char value[1024];
    DWORD size = sizeof value;
    if (RegQueryValueExA(key, "InstallRoot", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) ==
        ERROR_SUCCESS)
        saved_ = std::string(value, size);
    RegCloseKey(key);
}

InstallRootValue::~InstallRootValue() {
    if (saved_) Write(*saved_, false);
    else Remove();
}

void InstallRootValue::Write(const std::string& bytes, bool terminated) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot write the program key");
    RegSetValueExA(key, "InstallRoot", 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.c_str()),
                   static_cast<DWORD>(bytes.size() + (terminated ? 1 : 0)));
    RegCloseKey(key);
}

void InstallRootValue::Remove() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kProgramKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, "InstallRoot");
    RegCloseKey(key);
}

}  // namespace hosttest
