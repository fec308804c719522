#include "BackupPrefs.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "PathString.h"

namespace gannet {

namespace {

std::string InFolder(const std::string& folder, const char* name) {
    if (!folder.empty() && folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

}  // namespace

BackupPrefs ReadBackupPrefFlags(const std::string& userFolder) {
    BackupPrefs prefs;
    // Text mode, as the backup product writes it: the path line ends in one
    // line-end character once CR LF is read.
    std::FILE* file = std::fopen(InFolder(userFolder, "DW.prf").c_str(), "r");
    if (!file) return prefs;
    char pathLine[kPathBufferSize] = "";
    if (std::fgets(pathLine, sizeof pathLine, file)) {
        size_t length = std::strlen(pathLine);
        if (length > 0) pathLine[length - 1] = '\0';
        int flag = std::fgetc(file);
        if (flag != EOF) prefs.flags = static_cast<uint8_t>(flag);
    }
    std::fclose(file);
    prefs.backupName = FindLastComponent(pathLine);
    return prefs;
}

std::string BackupFolderName(const std::string& backupName) {
    std::string name = backupName;
    if (!name.empty() && name.back() == '\\') name.pop_back();
    if (!IsPlainName(name) || lstrcmpiA(name.c_str(), "newuser") == 0) return "Backup\\";
    return name + '\\';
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
