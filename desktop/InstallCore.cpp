/*
 * Routes a file by its extension to the place where it takes effect. A .dll goes to the plug-in
 * folder, an installable file is copied to the user's install folder, and any other file needs a
 * plug-in that converts it, either at once or later through a shortcut left in that folder. The
 * user's stored translation mode decides between the two. Routes that queue something also mark
 * the user's id for installation. Problems are shown in message boxes here, so the return value
 * mainly tells the caller whether to read the list again.
 */
#include "InstallCore.h"

#include "ConversionProgress.h"
#include "FileUtils.h"
#include "HotSyncKeys.h"
#include "MessageBox.h"
#include "PluginApi.h"
#include "PluginHost.h"
#include "PrefsFile.h"
#include "ShellLink.h"
#include "Users.h"

#include <memory>

namespace {

// "%s%s\\%s": root, the user's subfolder and the install subfolder name.
std::string InstallFolderOf(const UserRecord& user) {
    // Nothing is put between root and subfolder, so the separator has to come with one of them:
    // "C:\Palm\", "UserA" and "Install" give "C:\Palm\UserA\Install", with no backslash at the
    // end.
    return ui::Format("%s%s\\%s", RootFolder(), user.subfolder, InstallSubfolderName());
}

int InstallPlugin(const char* path, const char* baseName, const char* extension) {
    // No plug-in folder could be named at start-up (reported then): joined to
    // the empty name the plug-in would land in the root of the drive.
    if (PluginInstallFolder()[0] == '\0') {
        ui::ShowMessage(ui::Format("Lodestow is unable to install plugin %s%s! (%ld)", baseName, extension,
                                   static_cast<long>(ERROR_PATH_NOT_FOUND)),
                        "Lodestow", MB_OK | MB_ICONERROR);
        return 1;
    }
    // Windows does not let the file of a loaded library be overwritten, so all plug-ins are let go
    // before the copy. They are loaded again below whether or not it succeeded; module handles
    // obtained earlier must not be used afterwards.
    UnloadPlugins();
    std::string destination = ui::Format("%s\\%s%s", PluginInstallFolder(), baseName, extension);
    if (CopyFileNormal(path, destination.c_str(), FALSE)) {
        ui::ShowMessage(ui::Format("The Lodestow plugin %s%s was succesfully installed!", baseName, extension),
                        "Lodestow", MB_OK | MB_ICONINFORMATION);
    } else {
        ui::ShowMessage(ui::Format("Lodestow is unable to install plugin %s%s! (%ld)", baseName, extension,
                                   static_cast<long>(GetLastError())),
                        "Lodestow", MB_OK | MB_ICONERROR);
    }
    LoadPlugins(nullptr, false);
    // 1 even after success: nothing was added to a user's install list, so there is nothing to
    // read again.
    return 1;
}

int CopyPalmFile(const char* path, const UserRecord& user, const char* baseName, const char* extension) {
    std::string destination = ui::Format("%s\\%s%s", InstallFolderOf(user).c_str(), baseName, extension);
    if (!CopyFileNormal(path, destination.c_str(), FALSE)) {
        ui::ShowMessage(ui::Format("Unable to copy file %s%s to %s's download directory (%ld).", baseName, extension,
                                   user.name, static_cast<long>(GetLastError())),
                        "Lodestow Error", MB_OK | MB_ICONWARNING);
        return 1;
    }
    // Reached only after a successful copy, so a failed one does not mark the user.
    MarkUserForInstall(user.id);
    return 0;
}

// Without a user there is no install folder and no id to mark: the file is
// refused, and the person told why.
const UserRecord* UserOrRefusal(int userIndex) {
    const UserRecord* user = GetUserRecord(userIndex);
    if (!user) {
        ui::ShowMessage("Please select a user before adding files.", "Lodestow Error", MB_OK | MB_ICONWARNING);
    }
    return user;
}

int ReadTranslationMode(const UserRecord& user) {
    std::string userFolder = ui::Format("%s%s", RootFolder(), user.subfolder);
    // Read from the file for every document, so a caller holding a newer mode in memory has to
    // save it first. Without a preferences object the answer is Ask.
    std::unique_ptr<CLSPrefs> prefs(LoadPrefs(userFolder.c_str()));
    return static_cast<int>(prefs ? prefs->GetMode() : TranslationMode::Ask);
}

}  // namespace

int CopyFileNormal(const char* source, const char* destination, BOOL failIfExists) {
    // Nothing else is called on this way out, so the caller can still get the copy's error from
    // GetLastError.
    if (!CopyFileA(source, destination, failIfExists)) {
        return 0;
    }
    SetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL);
    return 1;
}

int QueueFileForUser(const char* path, int userIndex) {
    char longPath[MAX_PATH] = {};
    GetLongPath(path, longPath);
    char drive[_MAX_DRIVE], folder[_MAX_DIR], baseName[_MAX_FNAME], extension[_MAX_EXT];
    _splitpath(longPath, drive, folder, baseName, extension);

    // Tested before the user is looked up: a plug-in can be installed with no user selected. The
    // comparison ignores case.
    if (lstrcmpiA(extension, ".dll") == 0) {
        return InstallPlugin(longPath, baseName, extension);
    }
    const UserRecord* user = UserOrRefusal(userIndex);
    if (!user) {
        return 1;
    }
    if (IsInstallableExtension(extension)) {
        return CopyPalmFile(longPath, *user, baseName, extension);
    }
    HMODULE plugin = FindPluginForExtension(extension);
    if (!plugin) {
        ui::ShowMessage(ui::Format("No plugin was found which can convert files with extension \"%s\" for file %s!",
                                   extension, longPath),
                        "Lodestow Error", MB_OK | MB_ICONWARNING);
        return 1;
    }
    switch (ReadTranslationMode(*user)) {
    case static_cast<int>(TranslationMode::Ask):
        if (ui::ShowMessage(
                ui::Format("Would you like %s translated to PalmOS format each time you HotSync?", longPath),
                "Lodestow Question", MB_YESNO | MB_ICONQUESTION) == IDYES) {
            return DeferTranslation(userIndex, baseName, longPath);
        }
        return TranslateNow(userIndex, plugin, baseName, extension, drive, folder) ? 1 : 0;
    case static_cast<int>(TranslationMode::Defer):
        // Fails only for a missing user, which was ruled out above.
        DeferTranslation(userIndex, baseName, longPath);
        return 0;
    case static_cast<int>(TranslationMode::Immediate):
        return TranslateNow(userIndex, plugin, baseName, extension, drive, folder) ? 1 : 0;
    default:
        return 0;
    }
}

int QueueFilesForUser(const std::vector<std::string>& paths, int userIndex) {
    // A refused file does not stop the rest; the result counts the paths given, not the files
    // queued.
    for (const std::string& path : paths) {
        QueueFileForUser(path.c_str(), userIndex);
    }
    return static_cast<int>(paths.size());
}

int DeferTranslation(int userIndex, const char* baseName, const char* documentPath) {
    const UserRecord* user = UserOrRefusal(userIndex);
    if (!user) {
        return 1;
    }
    // The document's own extension is dropped: two documents with one base
    // name share a link, and the later one wins.
    std::string linkPath = ui::Format("%s\\%s%s", InstallFolderOf(*user).c_str(), baseName, ".lnk");
    ShellLinkInfo info{};
    // Cuts an overlong path to fit and still ends it with a NUL.
    lstrcpynA(info.path, documentPath, sizeof info.path);
    CreateShortcut(linkPath.c_str(), &info);
    MarkUserForInstall(user->id);
    return 0;
}

int TranslateNow(int userIndex, HMODULE plugin, const char* baseName, const char* extension, const char* drive,
                 const char* folder) {
    const UserRecord* user = UserOrRefusal(userIndex);
    if (!user) {
        return 1;
    }
    // The plug-in gets folder and name apart, the folder with its trailing backslash: "C:",
    // "\Docs\", "a" and ".txt" become "C:\Docs\" and "a.txt".
    std::string sourceFolder = ui::Format("%s%s", drive, folder);
    std::string fileName = ui::Format("%s%s", baseName, extension);
    std::string destination = ui::Format("%s\\", InstallFolderOf(*user).c_str());

    auto convert = reinterpret_cast<ConvertFn>(GetProcAddress(plugin, "Convert"));
    if (!convert) {
        ui::ShowMessage("Plugin has no conversion function!", "Lodestow Error", MB_OK | MB_ICONWARNING);
        return 1;
    }
    // Zeroed, so a plug-in that fails without writing a text leaves an empty message, not stray
    // bytes.
    char message[kPluginMessageSize] = {};
    int result = RunConversion(convert, sourceFolder.c_str(), destination.c_str(), fileName.c_str(), message,
                               ConversionProgress);
    if (result != 0) {
        ui::ShowMessage(message, "Lodestow Plugin Error", MB_OK | MB_ICONWARNING);
        // The progress display has to go on both ways out; here it stays up until the error box is
        // answered.
        DestroyConversionProgress();
        return 1;
    }
    MarkUserForInstall(user->id);
    DestroyConversionProgress();
    return 0;
}
