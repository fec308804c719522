#pragma once
// A simulated Palm Desktop with users and plug-ins for the dialogs' tests,
// and the means to drive a modal dialog from a second thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DesktopSetup.h"
#include "TempFolder.h"

namespace dialogtest {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh Palm Desktop with these users, and the user table read again.
    void SetUpUsers(const std::vector<palmsim::SimUser>& users);
    // The plug-in folder beside the program, emptied, then holding these
    // plug-ins of the build, loaded.
    void SetUpPlugins(const std::vector<std::string>& dlls);
    std::string PluginFolder() const;
    std::string InstallFolder(const palmsim::SimUser& user) const { return palmsim::InstallFolderOf(user); }
    std::string UserFolder(const palmsim::SimUser& user) const { return root_ / user.folder; }

    testkit::TempFolder sim_;
    testkit::TempFolder root_;
    testkit::TempFolder documents_;
};

// Runs the modal dialog on this thread while a second thread waits for the
// window with the title, runs the actions on it and then cancels whatever
// is still open.
void DriveDialog(const std::string& title, const std::function<void(HWND)>& actions,
                 const std::function<void()>& runModal);
// Sends a click of the control and returns when its handler has.
void Click(HWND dialog, int id);
// Picks a combo entry as a person would: the selection, then its notification.
void PickComboEntry(HWND dialog, int id, int index);
std::string ComboText(HWND dialog, int id);
// A PNG of the window as it is on the screen, in build/<config>/screenshots.
void SaveScreenshot(HWND window, const std::string& name);

}  // namespace dialogtest
