/*
 * Carries one run from start to end: it claims the single-instance mutex, sets up common controls
 * and COM, loads plug-ins and users, and then lets the command line decide between queueing files,
 * the main dialog and the user selection dialog. Users have to be loaded before the arguments are
 * parsed, because "/u" is looked up among them. Each path after the mutex check ends in CleanUp.
 */
#include "App.h"

#include "AppRegistry.h"
#include "CommandLine.h"
#include "FileUtils.h"
#include "HotSyncRepair.h"
#include "InstallCore.h"
#include "MainWindows.h"
#include "MessageBox.h"
#include "PluginHost.h"
#include "Users.h"

#include <commctrl.h>
#include <ole2.h>

CLSApp::~CLSApp() {
    if (mutex_) {
        CloseHandle(mutex_);
    }
}

bool CLSApp::InitInstance(const std::vector<std::string>& args) {
    SetLastError(ERROR_SUCCESS);
    mutex_ = CreateMutexA(nullptr, TRUE, "PreventSecondInstanceOfLodestow");
    // CreateMutexA returns a valid handle even when the name is taken, so only the last error
    // tells the cases apart. Nothing is loaded yet, so CleanUp is not needed; the destructor
    // closes the handle.
    if (mutex_ && GetLastError() == ERROR_ALREADY_EXISTS) {
        return false;
    }
    if (mutex_) {
        // The open handle keeps the name taken while this instance runs.
        ReleaseMutex(mutex_);
    }

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    ui::SetProgramTitle("Lodestow");

    if (HWND previous = FindWindowA(nullptr, "Lodestow")) {
        SendMessageA(previous, WM_CLOSE, 0, 0);
    }

    CoInitialize(nullptr);
    OleInitialize(nullptr);
    RepairHotSyncRegistration();
    LoadPlugins(nullptr, false);
    // A result of 1 preselects index 0; otherwise -1 leaves the choice to "/u", the stored name or
    // a dialog.
    int userIndex = LoadUsers() == 1 ? 0 : -1;

    CommandLine line = ParseCommandLine(
        args, userIndex, [](const std::string& name) { return FindUserByName(name.c_str()); },
        [](const std::string& path) {
            char longPath[MAX_PATH] = {};
            GetLongPath(path.c_str(), longPath);
            return std::string(longPath);
        });
    if (line.unknownUser) {
        ui::ShowMessage(ui::Format("Unable to locate user %s", line.unknownUserName.c_str()), "Lodestow Error",
                        MB_OK | MB_ICONERROR);
        CleanUp();
        return false;
    }

    userIndex = line.userIndex;
    // The remembered user is consulted only when there is nothing to queue. Files without a user
    // go to the selection dialog instead, so they are not queued for whoever was used last.
    if (userIndex == -1 && line.files.empty()) {
        char lastUser[256] = {};
        if (ReadAppString("LastUser", lastUser)) {
            userIndex = FindUserByName(lastUser);
        }
    }
    if (userIndex != -1) {
        if (!line.files.empty()) {
            QueueFilesForUser(line.files, userIndex);
        }
        if (!line.quiet) {
            RunMainDialog(userIndex);
        }
    } else if (!line.files.empty()) {
        RunSelectUserDialog(line.quiet, line.files);
    } else {
        RunMainDialog(-1);
    }
    CleanUp();
    return false;
}

void CLSApp::CleanUp() {
    FreeUsers();
    UnloadPlugins();
    CoUninitialize();
    OleUninitialize();
    if (mutex_) {
        ReleaseMutex(mutex_);
    }
}
