// The real Lodestow.exe asks for the user when files are named and no user
// is known, and queues them for the one chosen.
#include "DialogFixture.h"
#include "DialogResources.h"
#include "SimControl.h"
#include "WindowDriver.h"

namespace dialogtest {
namespace {

using palmsim::SimUser;

const SimUser kCedar{"Cedar", 30, "Cedar"};
const SimUser kAsh{"Ash", 10, "Ash"};

class StartupSelectUser : public DialogTest {};

TEST_F(StartupSelectUser, QuietRunQueuesForTheUserChosenThenEnds) {
    testkit::TempFolder program;
    for (const char* name : {"Lodestow.exe", "userdata.dll", "hsapi.dll"}) {
        ASSERT_TRUE(CopyFileA(palmsim::BinPath(name).c_str(), (program / name).c_str(), FALSE)) << name;
    }
    palmsim::DesktopSetup setup;
    setup.simFolder = sim_.Path();
    setup.rootFolder = root_.Path();
    setup.users = {kCedar, kAsh};
    // Registrations already Lodestow's, so that no repair box appears.
    setup.installConduit = "C:\\Palm\\gannet.dll";
    setup.installTool = "C:\\Palm\\Lodestow.exe";
    std::string error;
    ASSERT_TRUE(palmsim::SetUpDesktop(setup, error)) << error;
    std::string document = documents_ / "Game.prc";
    ASSERT_TRUE(testkit::WriteFileBytes(document, "palm application"));

    std::string command = "\"" + (program / "Lodestow.exe") + "\" /q \"" + document + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, program.Path().c_str(),
                               &startup, &process));
    CloseHandle(process.hThread);

    HWND dialog = testkit::WaitForWindow("Lodestow", 30000);
    std::string preselected;
    if (dialog) {
        // Another process: the combo's own text crosses, its list entries do not.
        preselected = testkit::WindowText(GetDlgItem(dialog, IDC_SELECT_USER_COMBO));
        PickComboEntry(dialog, IDC_SELECT_USER_COMBO, 1);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
    bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hProcess);

    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(ended);
    EXPECT_EQ("Ash", preselected);
    EXPECT_EQ("palm application", testkit::ReadFileBytes(InstallFolder(kCedar) + "Game.prc"));
    EXPECT_FALSE(testkit::FileExists(InstallFolder(kAsh) + "Game.prc"));
}

}  // namespace
}  // namespace dialogtest
