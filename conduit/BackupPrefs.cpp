/*
 * Reads the backup settings and flips the run marker, both plain files in the user folder. The
 * marker's existence is the whole state, so successive calls alternate between true and false.
 */
#include "BackupPrefs.h"

#include <windows.h>

#include <cstdio>

namespace gannet {

namespace {

std::string InFolder(const std::string& folder, const char* name) {
    if (!folder.empty() && folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

}  // namespace

BackupPrefs ReadBackupPrefFlags(const std::string& userFolder) {
    std::FILE* file = std::fopen(InFolder(userFolder, "DW.prf").c_str(), "rb");
    if (!file) return {};
    uint8_t bytes[kBackupPrefsBytesUsed];
    // A short file is fine: the count read goes to the decoder with the bytes.
    const size_t size = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    return DecodeBackupPrefs(bytes, size);
}

bool ToggleRunMarker(const std::string& userFolder) {
    const std::string path = InFolder(userFolder, "ls.run");
    if (std::FILE* marker = std::fopen(path.c_str(), "r")) {
        std::fclose(marker);
        DeleteFileA(path.c_str());
        return false;
    }
    if (std::FILE* marker = std::fopen(path.c_str(), "w")) std::fclose(marker);
    return true;
}

}  // namespace gannet
