// The select-user, preferences and About dialogs, driven as a person would.
#include "AboutDlg.h"
#include "DialogFixture.h"
#include "DialogResources.h"
#include "PrefsDlg.h"
#include "PrefsFile.h"
#include "SelectUserDlg.h"
#include "WindowChecks.h"
#include "WindowDriver.h"

#include <memory>

namespace dialogtest {
namespace {

using palmsim::SimUser;
using testkit::FileExists;

// The users are set up in this order, Cedar, Ash, Birch, which is not the order of their names. A
// mix-up between a place in the combo and a place in the user list therefore shows up as a wrong
// number.
const SimUser kCedar{"Cedar", 30, "Cedar"};
const SimUser kAsh{"Ash", 10, "Ash"};
const SimUser kBirch{"Birch", 20, "Birch"};

class SmallDialogs : public DialogTest {
protected:
    // A quiet select-user dialog for one Palm file; the actions see it open.
    INT_PTR RunSelectUser(CLSSelectUserDlg& dialog, const std::function<void(HWND)>& actions) {
        // The dialog gets the address of this local list, so the list has to live until DoModal
        // has ended. The caller's dialog object outlives it and may afterwards be asked for its
        // selection, but not run again without a new list.
        std::string document = documents_ / "Game.prc";
        EXPECT_TRUE(testkit::WriteFileBytes(document, "palm application"));
        std::vector<std::string> files{document};
        dialog.SetQuiet(true);
        dialog.SetFileList(&files);
        INT_PTR result = 0;
        DriveDialog("Lodestow", actions, [&] { result = dialog.DoModal(); });
        return result;
    }
};

// Combo entries follow the names, while SelectedUser counts in set-up order. Picking entry 1 means
// Birch, the second name, and is reported as 2, Birch's place in {Cedar, Ash, Birch}. The
// preselected Ash is entry 0 but user 1.
TEST_F(SmallDialogs, SelectUserPreselectsTheFirstNameAndQueuesForTheChosenUser) {
    struct Case {
        const char* name;
        int pickEntry;  // -1: leave the preselection
        bool pressOk;
        const SimUser* queuedFor;  // null: nothing queued
        int selectedUser;
    } cases[] = {
        {"preselected", -1, true, &kAsh, 1},
        {"another entry", 1, true, &kBirch, 2},
        {"cancelled", -1, false, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpUsers({kCedar, kAsh, kBirch});
        // The cases share the install folders. A Game.prc left by an earlier case would pass for
        // one queued by this case.
        for (const SimUser* user : {&kCedar, &kAsh, &kBirch}) {
            DeleteFileA((InstallFolder(*user) + "Game.prc").c_str());
        }
        CLSSelectUserDlg dialog;
        std::string preselected, version;
        POINT centre{}, wanted{};
        // What the window shows is copied out while it is open and compared after it has closed,
        // when there is no window left to ask.
        INT_PTR result = RunSelectUser(dialog, [&](HWND window) {
            // Start-up runs it without an owner: it sits in the screen's middle.
            centre = WindowCentre(window);
            wanted = CentreOfOwnerOrScreen(window);
            preselected = ComboText(window, IDC_SELECT_USER_COMBO);
            version = testkit::WindowText(GetDlgItem(window, IDC_SELECT_USER_VERSION));
            if (c.pickEntry >= 0) {
                PickComboEntry(window, IDC_SELECT_USER_COMBO, c.pickEntry);
            } else if (c.pressOk) {
                SaveScreenshot(window, "select-user");
            }
            Click(window, c.pressOk ? IDOK : IDCANCEL);
        });

        EXPECT_EQ("Ash", preselected);
        EXPECT_EQ("1.51", version);
        EXPECT_NEAR(wanted.x, centre.x, 1);
        EXPECT_NEAR(wanted.y, centre.y, 1);
        EXPECT_EQ(c.pressOk ? IDOK : IDCANCEL, result);
        // Cancelling still reports 1, the preselected Ash. The return value, not the selection,
        // tells that nothing was queued.
        EXPECT_EQ(c.selectedUser, dialog.SelectedUser());
        // All three folders are checked, so a file queued for the wrong user fails too. The
        // pointers can be compared because the case names the same constants; a null queuedFor
        // matches none of them.
        for (const SimUser* user : {&kCedar, &kAsh, &kBirch}) {
            EXPECT_EQ(user == c.queuedFor, FileExists(InstallFolder(*user) + "Game.prc")) << user->name;
        }
    }
}

TEST_F(SmallDialogs, SelectUserWithoutUsersQueuesNothing) {
    SetUpUsers({});
    CLSSelectUserDlg dialog;
    // Starting at -1 keeps an expected count of 0 from passing when the actions never ran.
    LRESULT entries = -1;
    EXPECT_EQ(IDOK, RunSelectUser(dialog, [&](HWND window) {
                  entries = SendDlgItemMessageA(window, IDC_SELECT_USER_COMBO, CB_GETCOUNT, 0, 0);
                  Click(window, IDOK);
              }));
    EXPECT_EQ(0, entries);
    // With no users OK still closes the dialog with IDOK, and -1 stands for no selection.
    EXPECT_EQ(-1, dialog.SelectedUser());
}

TEST_F(SmallDialogs, PreferencesShowTheModeAndSaveTheChoiceIntoTheUsersFile) {
    struct Case {
        const char* name;
        TranslationMode stored;
        int pick;  // -1: no change
        bool pressOk;
        TranslationMode expected;
    } cases[] = {
        {"ask to immediate", TranslationMode::Ask, 2, true, TranslationMode::Immediate},
        {"immediate to defer", TranslationMode::Immediate, 1, true, TranslationMode::Defer},
        {"cancel keeps defer", TranslationMode::Defer, 0, false, TranslationMode::Defer},
    };
    // Indexed by the mode's numeric value, which is also the combo's entry number: pick 2 has to
    // give Immediate, and a stored Ask has to show names[0].
    const char* const names[] = {"Ask", "Defer", "Immediate"};
    SetUpUsers({kAsh});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLSPrefs stored;
        stored.SetMode(c.stored);
        ASSERT_EQ(0, SavePrefs(&stored, UserFolder(kAsh).c_str()));

        // As the main window does it: load, edit, save whatever the answer.
        std::unique_ptr<CLSPrefs> prefs(LoadPrefs(UserFolder(kAsh).c_str()));
        CLSPrefsDlg dialog;
        // The dialog edits this object through the pointer, so prefs must outlive the modal run.
        dialog.SetPrefs(prefs.get());
        std::string shown;
        LRESULT entries = 0;
        DriveDialog(
            "Lodestow Preferences",
            [&](HWND window) {
                shown = ComboText(window, IDC_PREFS_MODE);
                entries = SendDlgItemMessageA(window, IDC_PREFS_MODE, CB_GETCOUNT, 0, 0);
                if (c.pressOk && c.stored == TranslationMode::Ask) {
                    SaveScreenshot(window, "preferences");
                }
                // The entry is changed in the cancelled case as well: Ask is picked over the
                // stored Defer, and then Cancel has to drop it.
                PickComboEntry(window, IDC_PREFS_MODE, c.pick);
                Click(window, c.pressOk ? IDOK : IDCANCEL);
            },
            [&] { dialog.DoModal(); });
        // Saving after Cancel too makes the last case strict: had the dialog touched the object
        // before OK, the file would now hold Ask instead of Defer.
        ASSERT_EQ(0, SavePrefs(prefs.get(), UserFolder(kAsh).c_str()));

        EXPECT_EQ(3, entries);
        EXPECT_EQ(names[static_cast<int>(c.stored)], shown);
        // Read back from the file into a new object, so the check covers the saved preferences and
        // not the ones in memory.
        std::unique_ptr<CLSPrefs> saved(LoadPrefs(UserFolder(kAsh).c_str()));
        EXPECT_EQ(c.expected, saved->GetMode());
    }
}

TEST_F(SmallDialogs, AboutShowsTheVersion) {
    CLSAboutDlg dialog;
    std::string version;
    DriveDialog(
        "About Lodestow",
        [&](HWND window) {
            // Taken before the click on OK, since the control is gone once the dialog has closed.
            version = testkit::WindowText(GetDlgItem(window, IDC_ABOUT_VERSION));
            SaveScreenshot(window, "about");
            Click(window, IDOK);
        },
        [&] { EXPECT_EQ(IDOK, dialog.DoModal()); });
    EXPECT_EQ("1.51", version);
}

}  // namespace
}  // namespace dialogtest
