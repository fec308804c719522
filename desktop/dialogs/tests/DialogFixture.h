#pragma once
// A simulated Palm Desktop with users and plug-ins for the dialogs' tests,
// and the means to drive a modal dialog from a second thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesktopSetup.h"
#include "DialogDriver.h"
#include "Screenshot.h"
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

using testkit::Click;
using testkit::ComboText;
using testkit::DriveDialog;
using testkit::PickComboEntry;
using testkit::SaveScreenshot;

}  // namespace dialogtest
