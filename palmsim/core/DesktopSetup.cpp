/*
 * Writes the registry values, folders and settings file that a simulated desktop starts from, and
 * finds users and their install folders again later. SetUpDesktop checks its paths first, then
 * deletes the old keys, writes the new ones, creates the folders and empties the handheld. It
 * stops at the first failure it reports and doesn't undo earlier steps, but a further run starts
 * afresh. The registry helpers work under HKEY_CURRENT_USER and close their key on each path once
 * it is open.
 */
#include "DesktopSetup.h"

#include <windows.h>

#include <shlwapi.h>

#include "PalmDesktopNames.h"

namespace palmsim {
namespace {

// Creates every missing folder of a path.
bool MakeFolders(const std::string& path) {
    // Starting at 3 skips the drive root. For "C:\a\b" the loop creates "C:\a" at index 4 and
    // "C:\a\b" at the end. Folders that exist already count as success, so a trailing backslash
    // does no harm.
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            std::string part = path.substr(0, i);
            if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
        }
    }
    return true;
}

// The folder must end with a backslash, because the pattern and each found name are appended
// directly. Subfolders are left in place.
void RemoveFiles(const std::string& folder, const char* pattern) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace

bool WriteRegistryString(const char* keyPath, const char* name, const std::string& value) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The size counts the terminating NUL, which REG_SZ data is expected to include.
    bool ok = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

bool WriteRegistryDword(const char* keyPath, const char* name, uint32_t value) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    DWORD data = value;
    bool ok = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data)) ==
              ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

std::optional<std::string> ReadRegistryString(const char* keyPath, const char* name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    char buffer[1024];
    // One byte is held back so the NUL added below fits even when the stored value lacks one. A
    // value over 1023 bytes fails the query and reads as absent.
    DWORD size = sizeof(buffer) - 1, type = 0;
    LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    buffer[size] = '\0';
    return std::string(buffer);
}

std::optional<uint32_t> ReadRegistryDword(const char* keyPath, const char* name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    DWORD value = 0, size = sizeof(value), type = 0;
    LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // The type is checked because other types, such as four bytes of binary data, would also fit.
    if (status != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
    return value;
}

bool SetUpDesktop(const DesktopSetup& setup, std::string& error) {
    std::string sim = EndWithBackslash(setup.simFolder);
    std::string root = EndWithBackslash(setup.rootFolder);
    // A full path needs at least three characters, as in "C:\". The check comes before the
    // deletions, so a bad argument changes nothing.
    if (sim.size() < 3 || root.size() < 3) {
        error = "the simulation folder and the root folder must be full paths";
        return false;
    }
    // Removes each key with all its subkeys. The results are ignored because on a first run there
    // is nothing to delete.
    SHDeleteKeyA(HKEY_CURRENT_USER, kSimKey);
    SHDeleteKeyA(HKEY_CURRENT_USER, PALM_KEY_DESKTOP);

    bool ok = WriteRegistryString(kSimKey, "Folder", sim) && WriteRegistryString(kSimKey, "Root", root) &&
              WriteRegistryString(PALM_KEY_INSTALL_CONDUIT, PALM_VALUE_MODULE, setup.installConduit) &&
              WriteRegistryString(PALM_KEY_INSTALL_CONDUIT, PALM_VALUE_DIRECTORY, setup.installDirectory) &&
              WriteRegistryString(PALM_KEY_INSTALL_TOOL, PALM_VALUE_MODULE, setup.installTool);
    // An unset conduit leaves the value unwritten, which is not the same as writing an empty
    // string.
    if (ok && setup.backupConduit)
        ok = WriteRegistryString(PALM_KEY_HOTSYNC, PALM_VALUE_BACKUP_CONDUIT, *setup.backupConduit);
    if (!ok) {
        error = "cannot write the registry";
        return false;
    }
    for (size_t i = 0; i < setup.users.size(); ++i) {
        const SimUser& user = setup.users[i];
        // Users are stored under numbered subkeys, 0, 1 and so on, in the order given.
        std::string key = std::string(kSimUsersKey) + "\\" + std::to_string(i);
        if (!WriteRegistryString(key.c_str(), "Name", user.name) ||
            !WriteRegistryString(key.c_str(), "Folder", user.folder) ||
            !WriteRegistryDword(key.c_str(), "Id", user.id)) {
            error = "cannot write the registry";
            return false;
        }
        // MakeFolders creates the folders on the way, so this one call also makes the root and the
        // user's own folder.
        std::string install = root + user.folder + "\\" + setup.installDirectory;
        if (!MakeFolders(install)) {
            error = "cannot create " + install;
            return false;
        }
    }
    // The root is made here too, for a set-up without users.
    if (!MakeFolders(HandheldFolder(sim)) || !MakeFolders(root)) {
        error = "cannot create " + HandheldFolder(sim);
        return false;
    }
    RemoveFiles(HandheldFolder(sim), "*");
    for (const char* name : {kFaultsFileName, kTraceFileName, kLogFileName}) DeleteFileA((sim + name).c_str());
    if (!SaveSettings(sim + kSettingsFileName, setup.handheld)) {
        error = "cannot write " + sim + kSettingsFileName;
        return false;
    }
    return true;
}

std::optional<SimUser> FindSimUser(const std::string& name) {
    // Names are compared without regard to case, and the first match wins.
    for (const SimUser& user : ReadSimUsers())
        if (lstrcmpiA(user.name.c_str(), name.c_str()) == 0) return user;
    return std::nullopt;
}

std::string InstallFolderOf(const SimUser& user) {
    std::string directory = ReadRegistryString(PALM_KEY_INSTALL_CONDUIT, PALM_VALUE_DIRECTORY).value_or("");
    std::string folder = EndWithBackslash(ReadSimRoot()) + user.folder + "\\";
    return directory.empty() ? folder : folder + directory + "\\";
}

}  // namespace palmsim
