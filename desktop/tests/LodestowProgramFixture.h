/*
 * Gives each test a private installation of the program and a simulated desktop, then runs the
 * program as a separate process and looks at what it leaves behind. SetUp copies the binaries and
 * builds a desktop with one user; a test may call SetUpDesktop again for other users or
 * registrations, and then SetMode for a user's stored preference. Start launches the process and
 * Finish waits for it, with Run doing both. Results are read from the users' folders, the registry
 * and the simulator's trace. The registry is shared by the whole Windows account, so these tests
 * must not run side by side.
 */
#pragma once
// The real Lodestow.exe, copied with its plug-ins into a folder of the
// test's own, on a simulated Palm Desktop.
#include <windows.h>

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DesktopSetup.h"
#include "FileUtils.h"
#include "PalmDesktopNames.h"
#include "PrefsFile.h"
#include "SimControl.h"
#include "TempFolder.h"

namespace lodestow_program {

using palmsim::SimUser;
using testkit::FileExists;
using testkit::ReadFileBytes;
using testkit::WriteFileBytes;

inline const SimUser kAda{"Ada Lovelace", 1001, "LovelaceA"};
inline const SimUser kBob{"Bob", 7, "Bob7"};

// The buffer starts zeroed, so a conversion that writes nothing gives an empty string. Tests
// compare long paths because temporary folders can be named in short 8.3 form.
inline std::string LongPath(const std::string& path) {
    char out[MAX_PATH] = {};
    GetLongPath(path.c_str(), out);
    return out;
}

// The value's name ends in the user's id, so Ada's mark is "Install1001", and it must be exactly
// 1.
inline bool Marked(const SimUser& user) {
    return palmsim::ReadRegistryDword(PALM_KEY_HOTSYNC, ("Install" + std::to_string(user.id)).c_str()) == 1u;
}

class LodestowProgram : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Lodestow.exe", "userdata.dll", "hsapi.dll"}) {
            // The two libraries go beside the program because Windows looks in the program's own
            // folder first.
            ASSERT_TRUE(CopyFileA(palmsim::BinPath(name).c_str(), (program_ / name).c_str(), FALSE)) << name;
        }
        ASSERT_TRUE(CreateDirectoryA((program_ / "lsplugins").c_str(), nullptr));
        for (const char* name : {"testconverter.dll", "testnoconvert.dll"}) {
            ASSERT_TRUE(CopyFileA(palmsim::BinPath(name).c_str(), (program_ / "lsplugins\\" + name).c_str(), FALSE));
        }
        // Also done before the test, since a run that was broken off never reached TearDown.
        SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Lodestow");
        SetUpDesktop({kAda});
    }
    void TearDown() override { SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Lodestow"); }

    // Registrations that already point at Lodestow's programs, so that no
    // repair box appears unless a test asks for one.
    void SetUpDesktop(std::vector<SimUser> users, const std::string& conduit = "C:\\Palm\\gannet.dll",
                      const std::string& tool = "C:\\Palm\\Lodestow.exe") {
        palmsim::DesktopSetup setup;
        setup.simFolder = sim_.Path();
        setup.rootFolder = root_.Path();
        setup.users = std::move(users);
        setup.installConduit = conduit;
        setup.installTool = tool;
        std::string error;
        ASSERT_TRUE(palmsim::SetUpDesktop(setup, error)) << error;
    }

    void SetMode(const SimUser& user, int mode) {
        CLSPrefs prefs;
        // Taken as an int so that a test can store a number the program does not know, such as 3.
        prefs.SetMode(static_cast<TranslationMode>(mode));
        ASSERT_EQ(0, SavePrefs(&prefs, (root_ / user.folder).c_str()));
    }

    std::string Document(const std::string& name, const std::string& bytes = "document") {
        EXPECT_TRUE(WriteFileBytes(documents_ / name, bytes));
        return LongPath(documents_ / name);
    }

    std::string Installed(const SimUser& user, const std::string& name) {
        return palmsim::InstallFolderOf(user) + name;
    }

    // Starts the program from its own folder, or with another current folder.
    HANDLE Start(const std::string& arguments, const std::string& currentFolder = "") {
        // The program's path is quoted because it may contain spaces. The arguments are added as
        // they are, so tests must quote their own paths.
        std::string command = "\"" + (program_ / "Lodestow.exe") + "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::string folder = currentFolder.empty() ? program_.Path() : currentFolder;
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                            &process)) {
            ADD_FAILURE() << "Lodestow.exe did not start";
            return nullptr;
        }
        CloseHandle(process.hThread);
        // The caller owns this handle and passes it to Finish, which closes it.
        return process.hProcess;
    }

    // Waits for the program's end.
    DWORD Finish(HANDLE process) {
        if (!process) {
            // ~0u stands for "no exit code", so a test that expects 0 fails here too.
            return ~0u;
        }
        DWORD exitCode = ~0u;
        if (WaitForSingleObject(process, 60000) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process, &exitCode);
        } else {
            ADD_FAILURE() << "Lodestow.exe did not end";
            // A program left running would keep its file in use, and the temporary folder could
            // not be deleted.
            TerminateProcess(process, 1);
        }
        CloseHandle(process);
        return exitCode;
    }

    DWORD Run(const std::string& arguments) { return Finish(Start(arguments)); }

    bool Restarted() {
        std::vector<std::string> trace = palmsim::ReadTrace(sim_.Path());
        // Exactly one restart counts: none and two both give false.
        return std::count(trace.begin(), trace.end(), "hsapi HotSyncControl 2 0") == 1;
    }

    // The folders outlive TearDown and go with the fixture: the program and its plug-ins, the
    // simulator's trace, the users' data, and the source files.
    testkit::TempFolder program_;
    testkit::TempFolder sim_;
    testkit::TempFolder root_;
    testkit::TempFolder documents_;
};

}  // namespace lodestow_program
