/*
 * Gives each dialog test an empty registry key and plug-in folder, and on request a simulated
 * desktop with users and loaded plug-ins. The key and the folder beside the program are shared
 * between tests, so they are cleared before as well as after each one, and a run that was cut
 * short does not affect the next.
 */
#include "DialogFixture.h"

#include <shlwapi.h>

#include "PluginHost.h"
#include "SimControl.h"
#include "Users.h"
#include "WindowDriver.h"

namespace dialogtest {

void DialogTest::SetUp() {
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Lodestow");
    testkit::RemoveTree(PluginFolder());
    CreateDirectoryA(PluginFolder().c_str(), nullptr);
}

void DialogTest::TearDown() {
    // Unloading comes first, because Windows does not delete a DLL that is still loaded.
    UnloadPlugins();
    FreeUsers();
    testkit::RemoveTree(PluginFolder());
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Lodestow");
}

void DialogTest::SetUpUsers(const std::vector<palmsim::SimUser>& users) {
    palmsim::DesktopSetup setup;
    setup.simFolder = sim_.Path();
    setup.rootFolder = root_.Path();
    setup.users = users;
    std::string error;
    ASSERT_TRUE(palmsim::SetUpDesktop(setup, error)) << error;
    ASSERT_EQ(static_cast<short>(users.size()), LoadUsers());
}

std::string DialogTest::PluginFolder() const {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    PathRemoveFileSpecA(path);
    // The trailing backslash lets callers append a file name: "C:\bin\tests.exe" gives
    // "C:\bin\lsplugins\".
    return std::string(path) + "\\lsplugins\\";
}

void DialogTest::SetUpPlugins(const std::vector<std::string>& dlls) {
    UnloadPlugins();
    testkit::RemoveTree(PluginFolder());
    CreateDirectoryA(PluginFolder().c_str(), nullptr);
    for (const std::string& dll : dlls) {
        ASSERT_TRUE(CopyFileA(palmsim::BinPath(dll.c_str()).c_str(), (PluginFolder() + dll).c_str(), FALSE)) << dll;
    }
    LoadPlugins(nullptr, false);
}

}  // namespace dialogtest
