/*
 * Finds the simulation's folder and users and appends to its text files. The folder is looked up
 * afresh on each call, environment first and registry second, so a change takes effect at the next
 * call. An empty string means "not set" all the way through: the registry readers return it,
 * EndWithBackslash and SimFile pass it on, and AppendLine refuses it. Without a folder, tracing
 * therefore does nothing.
 */
#include "SimFolder.h"

#include <windows.h>

#include <cstdio>

namespace palmsim {
namespace {

std::string ReadString(HKEY key, const char* name) {
    char buffer[1024];
    // One byte is held back for the terminator added below, since a registry string may be stored
    // without one. A value that does not fit makes the query fail and reads as empty.
    DWORD size = sizeof(buffer) - 1;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    buffer[size] = '\0';
    return buffer;
}

std::string ReadSimString(const char* subkey, const char* name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    std::string value = ReadString(key, name);
    RegCloseKey(key);
    return value;
}

}  // namespace

std::string SimFolder() {
    char buffer[MAX_PATH];
    DWORD length = GetEnvironmentVariableA(kSimFolderVariable, buffer, sizeof(buffer));
    // The call returns 0 for an unset variable and the size needed when the buffer is too small,
    // so only a complete value passes both tests; otherwise the registry decides.
    if (length > 0 && length < sizeof(buffer)) return EndWithBackslash(buffer);
    return EndWithBackslash(ReadSimString(kSimKey, "Folder"));
}

std::string SimFile(const char* name) {
    std::string folder = SimFolder();
    return folder.empty() ? std::string() : folder + name;
}

std::string EndWithBackslash(std::string path) {
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    return path;
}

std::string HandheldFolder(const std::string& simFolder) {
    return EndWithBackslash(simFolder) + kHandheldFolderName;
}

bool AppendLine(const std::string& path, const std::string& line) {
    if (path.empty()) return false;
    // With append access alone, each write goes to the current end of the file, even when another
    // process has added lines since it was opened.
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The line end is joined on first so that everything goes out in one write; with two, another
    // process could get in between.
    std::string text = line + "\r\n";
    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size();
    CloseHandle(file);
    return ok;
}

void AppendTrace(const std::string& source, const std::string& text) {
    AppendLine(SimFile(kTraceFileName), source + " " + text);
}

std::string ReadSimRoot() { return ReadSimString(kSimKey, "Root"); }

std::vector<SimUser> ReadSimUsers() {
    std::vector<SimUser> users;
    // Users are subkeys numbered from 0, and the first missing number ends the list: with 0, 1 and
    // 3 present, only 0 and 1 are read.
    for (int index = 0;; ++index) {
        std::string subkey = std::string(kSimUsersKey) + "\\" + std::to_string(index);
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) break;
        SimUser user;
        user.name = ReadString(key, "Name");
        user.folder = ReadString(key, "Folder");
        DWORD id = 0, size = sizeof(id), type = 0;
        if (RegQueryValueExA(key, "Id", nullptr, &type, reinterpret_cast<BYTE*>(&id), &size) == ERROR_SUCCESS &&
            type == REG_DWORD)
            user.id = id;
        RegCloseKey(key);
        users.push_back(user);
    }
    return users;
}

std::string HexText(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", static_cast<unsigned>(value));
    return text;
}

}  // namespace palmsim
