// The real Lodestow.exe's main window used as a person uses it: the mouse on
// its buttons, the keyboard afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LodestowProgramFixture.h"
#include "Screenshot.h"
#include "ShellOpens.h"
#include "WindowChecks.h"
#include "WindowDriver.h"

namespace lodestow_program {
namespace {

// The program runs in a process of its own, so its controls are found by their numeric ids through
// GetDlgItem.
constexpr int kAddButton = 1002;
constexpr int kPluginsButton = 1008;
constexpr int kMainHelpButton = 57670;
constexpr int kPluginsHelpButton = 1012;
constexpr int kOpenFileNameCombo = 0x47C;

class MainWindowProgram : public LodestowProgram {
protected:
    // Also runs after a failed assertion, so any of these windows may still be open. The error box
    // is cancelled before the plug-in manager because it may be owned by it, and each window must
    // be gone before the next is tried.
    void TearDown() override {
        if (process_) {
            // Whatever the test left open goes first, then the window.
            for (const char* title : {"Open", "Lodestow Error", "Lodestow - Plugins"}) {
                if (HWND left = FindWindowA(nullptr, title)) {
                    PostMessageA(left, WM_COMMAND, IDCANCEL, 0);
                    testkit::WaitForWindowGone(title);
                }
            }
            PostMessageA(window_, WM_COMMAND, IDCANCEL, 0);
            Finish(process_);
        }
        LodestowProgram::TearDown();
    }
    void OpenWindow() {
        // Stored before the window is waited for, so TearDown still finishes the process when no
        // window appears.
        process_ = Start("");
        window_ = testkit::WaitForWindow("Lodestow");
        ASSERT_NE(nullptr, window_);
    }

    HANDLE process_ = nullptr;
    HWND window_ = nullptr;
};

TEST_F(MainWindowProgram, AfterAnImmediateConversionTheKeyboardIsBackOnTheAddButton) {
    SetMode(kAda, 2);
    std::string letter = Document("letter.tdoc");
    OpenWindow();
    HWND window = window_;
    HWND add = GetDlgItem(window, kAddButton);

    // A window lying above the main window could take the click, so the mouse waits until the main
    // window is in front.
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window; }));
    MouseClick(add);
    // The file dialog's first opening in a process is slow on a busy machine.
    HWND open = testkit::WaitForWindow("Open", 30000);
    ASSERT_NE(nullptr, open);
    // Windows carries the text of WM_SETTEXT into the other process, so a string of this process
    // will do. IDOK is posted, not sent, so the test goes on to its own timed waits while the
    // dialog closes.
    SetDlgItemTextA(open, kOpenFileNameCombo, letter.c_str());
    PostMessageA(open, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(testkit::WaitForWindowGone("Open", 30000));
    ASSERT_TRUE(WaitUntil([&] { return FileExists(Installed(kAda, "letter.pdb")); }, 30000));
    // The database can exist while the progress window is still up. A disabled window cannot take
    // the keyboard, so focus is judged only once the main window is enabled again.
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(window) && !FindWindowA(nullptr, "Lodestow Progress"); },
                          30000));
    // The converted file holds the path of its source and a marker, which proves both that the
    // chosen document was converted and that progress was shown.
    EXPECT_EQ(letter + "|progress shown", ReadFileBytes(Installed(kAda, "letter.pdb")));

    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window && FocusOf(window) == add; }, 5000));
    // Repeats the two halves of the wait so that a failure names the window that had the
    // foreground or the focus instead.
    EXPECT_EQ(window, GetForegroundWindow());
    EXPECT_EQ(add, FocusOf(window));
}

// Help opens the manual page beside the program; without it (and without
// the help file), the window whose Help was pressed says what was looked for.
TEST_F(MainWindowProgram, HelpOpensTheManualPageOrSaysWhichFilesItLookedFor) {
    struct Row {
        const char* name;
        const char* dialog;  // the window whose Help is pressed; null: the main window
        bool manual;
    } rows[] = {
        {"main window, manual beside it", nullptr, true},
        {"plug-in manager, manual beside it", "Lodestow - Plugins", true},
        {"main window, no manual", nullptr, false},
        {"plug-in manager, no manual", "Lodestow - Plugins", false},
    };
    const std::string manual = program_ / "LSManual.html";
    ShellOpens shell;
    OpenWindow();
    // Counts over all rows, because the recorded opens add up: the first row expects one, the
    // second two.
    size_t opens = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.manual) {
            // FALSE allows overwriting, which the second row needs as the first row's copy is
            // still there.
            ASSERT_TRUE(CopyFileA(palmsim::BinPath("LSManual.html").c_str(), manual.c_str(), FALSE));
        } else {
            // The result is not checked because the last row has nothing left to delete; the
            // assertion below checks what matters.
            DeleteFileA(manual.c_str());
            ASSERT_FALSE(FileExists(manual));
        }
        HWND asking = window_;
        int help = kMainHelpButton;
        if (row.dialog) {
            MouseClick(GetDlgItem(window_, kPluginsButton));
            asking = testkit::WaitForWindow(row.dialog, 30000);
            ASSERT_NE(nullptr, asking);
            help = kPluginsHelpButton;
        }
        ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == asking; }));
        MouseClick(GetDlgItem(asking, help));

        if (row.manual) {
            std::vector<std::string> opened = shell.WaitFor(++opens, 30000);
            // An exact count, so a single press that opened the manual twice would fail here.
            ASSERT_EQ(opens, opened.size());
            EXPECT_EQ(ComparablePath(manual), ComparablePath(opened.back()));
            EXPECT_EQ(nullptr, FindWindowA(nullptr, "Lodestow Error"));
        } else {
            HWND box = testkit::WaitForWindow("Lodestow Error", 30000);
            ASSERT_NE(nullptr, box);
            // The box must belong to the window whose Help was pressed, not always to the main
            // window.
            EXPECT_EQ(asking, GetWindow(box, GW_OWNER));
            // The slash binds tighter than the plus, so each path is joined before the text is.
            // The help file is named first, then the manual.
            EXPECT_EQ("Unable to open help. Neither of these files could be opened:\n\n" + program_ / "Lodestow.chm" +
                          "\n" + manual,
                      testkit::StaticTexts(box));
            // Takes the whole desktop, so the picture shows the box together with the window
            // behind it.
            testkit::SaveScreenshot(GetDesktopWindow(), std::string("help-not-found-") + (row.dialog ? "plugins" : "main"));
            EXPECT_TRUE(testkit::PressButton(box, "OK"));
            EXPECT_TRUE(testkit::WaitForWindowGone("Lodestow Error"));
            // A dialog's box leaves the main window under it disabled.
            EXPECT_EQ(row.dialog == nullptr, IsWindowEnabled(window_) != FALSE);
        }
        if (row.dialog) {
            // The manager has to be gone before the next row, which clicks in the main window that
            // it keeps disabled.
            EXPECT_TRUE(testkit::PressButton(asking, "Done"));
            EXPECT_TRUE(testkit::WaitForWindowGone(row.dialog));
        }
    }
}

}  // namespace
}  // namespace lodestow_program
