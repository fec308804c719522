#include "DialogFixture.h"

#include <shlwapi.h>

#include <thread>

#include "PluginHost.h"
#include "Screenshot.h"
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

void DriveDialog(const std::string& title, const std::function<void(HWND)>& actions,
                 const std::function<void()>& runModal) {
    std::thread driver([&] {
        HWND dialog = testkit::WaitForWindow(title);
        if (!dialog) {
            ADD_FAILURE() << "no window \"" << title << "\"";
            return;
        }
        actions(dialog);
        if (IsWindow(dialog)) {
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    });
    runModal();
    driver.join();
}

void Click(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void PickComboEntry(HWND dialog, int id, int index) {
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, index, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string ComboText(HWND dialog, int id) {
    LRESULT selected = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) {
        return {};
    }
    char text[256] = {};
    SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text));
    return text;
}

void SaveScreenshot(HWND window, const std::string& name) {
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The test runs in build/<config>/desktop.
    CreateDirectoryA("..\\screenshots", nullptr);
    EXPECT_TRUE(SaveWindowPng(window, "..\\screenshots\\" + name + ".png"));
}

}  // namespace dialogtest
