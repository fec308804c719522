// The main window run in this process on a simulated Palm Desktop, driven
// the way a person would: through its controls, drops and message boxes.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "AppRegistry.h"
#include "DesktopSetup.h"
#include "DialogDriver.h"
#include "DropHandle.h"
#include "FileUtils.h"
#include "MainDlg.h"
#include "MainWindowRunner.h"
#include "MessageBox.h"
#include "PluginHost.h"
#include "PrefsFile.h"
#include "PrefsFileLock.h"
#include "ScopedEnvironment.h"
#include "Screenshot.h"
#include "ShellLink.h"
#include "ShellOpens.h"
#include "SimControl.h"
#include "TempFolder.h"
#include "Users.h"
#include "WindowChecks.h"
#include "WindowDriver.h"
#include "dialogs/DialogResources.h"
#include "resource.h"

namespace {

using palmsim::SimUser;
using testkit::FileExists;
using testkit::ReadFileBytes;
using testkit::WriteFileBytes;
using Rows = std::vector<std::pair<std::string, std::string>>;

// The first field is what FindUserByName and the user combo go by; the third is the folder below
// root_ in which the preference tests look for LS.prf.
const SimUser kAda{"Ada Lovelace", 1001, "LovelaceA"};
const SimUser kBob{"Bob", 7, "Bob7"};

// Paths in temporary folders may come in short 8.3 form while the window shows long names, so
// expected texts go through this first. The buffer starts zeroed, so a lookup that writes nothing
// yields an empty string.
std::string LongPath(const std::string& path) {
    char out[MAX_PATH] = {};
    GetLongPath(path.c_str(), out);
    return out;
}

// One pixel of slack allows for halving odd sizes: a dialog 301 wide centred in 400 starts at 49,
// which puts its own centre at 199 rather than 200.
void ExpectCentred(HWND dialog) {
    POINT mine = WindowCentre(dialog);
    POINT wanted = CentreOfOwnerOrScreen(dialog);
    EXPECT_NEAR(wanted.x, mine.x, 1);
    EXPECT_NEAR(wanted.y, mine.y, 1);
}

// Each test gets fresh folders, an empty registry key and two users, then prepares files and
// stored values, and calls Open last, because the window reads them as it starts. TearDown closes
// whatever a test left open. The helpers reach the controls through window_, so they work only
// between Open and Close.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Deleted here and again in TearDown, so that nothing stored under the key passes from one
        // test to the next, even when an earlier run was cut short.
        SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Lodestow");
        ui::SetProgramTitle("Lodestow");  // as the program's start does
        SetUpUsers({kAda, kBob});
        // The results are indexes into the table that LoadUsers filled, so this has to follow
        // SetUpUsers.
        ada_ = FindUserByName(kAda.name.c_str());
        bob_ = FindUserByName(kBob.name.c_str());
    }
    // A test may call this again to replace the two default users, with an empty list for a
    // desktop without users; ada_ and bob_ still hold the old indexes then and must not be used. A
    // failed ASSERT in here leaves only this function, not the test that called it.
    void SetUpUsers(const std::vector<SimUser>& users) {
        palmsim::DesktopSetup setup;
        setup.simFolder = sim_.Path();
        setup.rootFolder = root_.Path();
        setup.users = users;
        std::string error;
        ASSERT_TRUE(palmsim::SetUpDesktop(setup, error)) << error;
        // LoadUsers must report as many users as were set up, which is 0 for an empty list; the
        // cast gives both sides the same type.
        ASSERT_EQ(static_cast<short>(users.size()), LoadUsers());
    }
    void TearDown() override {
        // A test that ends early through a failed ASSERT, or that simply does not close the
        // window, gets here with it open. It is closed before FreeUsers, so that no window is left
        // running on a freed user table.
        if (main_.IsOpen()) {
            Close(IDCANCEL);
        }
        FreeUsers();
        SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Lodestow");
    }

    // Takes an index into the user table, or -1 to start without naming a user.
    void Open(int userIndex) {
        window_ = main_.Open(userIndex);
        ASSERT_NE(nullptr, window_);
    }
    void Close(int button) { main_.Close(button); }

    HWND Control(int id) const { return GetDlgItem(window_, id); }
    // The name is appended directly, so the install folder already ends in a separator; an empty
    // name gives the folder itself.
    std::string Installed(const SimUser& user, const std::string& name) {
        return palmsim::InstallFolderOf(user) + name;
    }
    // The file holds exactly size bytes, so a test can work out the size column. EXPECT is used
    // because ASSERT cannot leave a function that returns a value.
    std::string Document(const std::string& name, size_t size) {
        EXPECT_TRUE(WriteFileBytes(documents_ / name, std::string(size, 'x')));
        return documents_ / name;
    }
    void Shortcut(const SimUser& user, const std::string& name, const std::string& target) {
        // Only the target path is filled in; the other fields stay zero.
        ShellLinkInfo info{};
        std::strcpy(info.path, target.c_str());
        ASSERT_TRUE(SUCCEEDED(CreateShortcut(Installed(user, name).c_str(), &info)));
    }

    // Returns the rows in the order shown, each as the texts of its first and second columns: name
    // or document path, then size. An empty list gives an empty vector.
    Rows ListRows() const {
        HWND list = Control(IDC_INSTALL_LIST);
        Rows rows;
        int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            rows.emplace_back(Cell(row, 0), Cell(row, 1));
        }
        return rows;
    }
    // The item carries a pointer to a local buffer, which the list can fill because the window
    // lives in this process. Text longer than the buffer is cut to fit.
    std::string Cell(int row, int column) const {
        char text[MAX_PATH] = {};
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(Control(IDC_INSTALL_LIST), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
        return text;
    }
    // Sets or clears the selection of each row, so nothing stays selected from before and an empty
    // list of names deselects everything. Names must match the first column as shown, which for a
    // shortcut is its document's long path; rows with equal text are selected together.
    void SelectRows(const std::vector<std::string>& names) {
        Rows rows = ListRows();
        for (size_t row = 0; row < rows.size(); ++row) {
            bool wanted = std::find(names.begin(), names.end(), rows[row].first) != names.end();
            LVITEMA state{};
            // The mask limits the change to the selected state and leaves other item states, such
            // as focus, alone.
            state.stateMask = LVIS_SELECTED;
            state.state = wanted ? LVIS_SELECTED : 0;
            SendMessageA(Control(IDC_INSTALL_LIST), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
        }
    }
    // Sent rather than posted, so it returns once the handler has finished. If the handler puts up
    // a message box, a WindowAnswerer must already be running, or the call would wait for ever.
    void Click(int id) { SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // A click whose handler runs a window of its own: the test goes on meanwhile.
    void Press(HWND dialog, int id) {
        // Posted, so nothing has happened yet when this returns and the caller has to wait for the
        // effect. The control's handle goes along as it does with a real click.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    // A system-menu entry picked as a person would.
    void SysCommand(UINT command) { PostMessageA(window_, WM_SYSCOMMAND, command, 0); }
    // Away from the screen's centre, so that a dialog centred on it differs
    // from one centred on the window.
    void MoveAside() { SetWindowPos(window_, nullptr, 30, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }
    // Opens one of the window's modal dialogs and checks how it runs: owned
    // by the window, which stays disabled under it, and centred on it.
    HWND OpenOwnedDialog(const char* title, const std::function<void()>& open) {
        // The move has to come before the dialog opens, since the dialog takes its place from
        // where the window is at that moment.
        MoveAside();
        open();
        HWND dialog = testkit::WaitForWindow(title);
        // If no dialog appears in time the checks are skipped and null is returned, which the
        // callers assert on.
        if (dialog) {
            EXPECT_EQ(window_, GetWindow(dialog, GW_OWNER));
            EXPECT_FALSE(IsWindowEnabled(window_));
            ExpectCentred(dialog);
        }
        return dialog;
    }
    // Does both halves of a person's choice: CB_SETCURSEL changes the entry shown but sends no
    // notification, so CBN_SELCHANGE is sent by hand. Being sent, it has been handled on return.
    // The search ignores case and stops at the first match, so it cannot tell apart names that
    // differ only in case.
    void ChooseUser(const std::string& name) {
        HWND combo = Control(IDC_USER_COMBO);
        LRESULT entry = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(name.c_str()));
        SendMessageA(combo, CB_SETCURSEL, entry, 0);
        SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDC_USER_COMBO, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo));
    }
    std::string Text(int id) const {
        char text[256] = {};
        GetWindowTextA(Control(id), text, sizeof text);
        return text;
    }

    // The simulated desktop, the users' folders and the test's own documents are kept apart. All
    // three are declared before main_, so they are destroyed after it.
    testkit::TempFolder sim_;
    testkit::TempFolder root_;
    testkit::TempFolder documents_;
    // Indexes into the user table, -1 until SetUp has looked the names up.
    int ada_ = -1;
    int bob_ = -1;
    MainWindowRunner main_;
    // Set by Open and not cleared by Close, so after Close it holds a dead handle until the next
    // Open.
    HWND window_ = nullptr;
};

// Puts expected rows in case-insensitive order by first column. It is needed where a document's
// path is among them, because where that path sorts depends on the machine's temporary folder.
Rows Sorted(Rows rows) {
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return lstrcmpiA(a.first.c_str(), b.first.c_str()) < 0; });
    return rows;
}

// The size column is whole kilobytes rounded down, but at least 1K: 0 and 2047 bytes show 1K, 2048
// and 3071 show 2K, and a folder shows 1K. A shortcut's size is that of its document.
TEST_F(MainWindow, ListShowsEntriesAndShortcutsAsTheirDocuments) {
    ASSERT_TRUE(WriteFileBytes(Installed(kAda, "Game.PRC"), ""));
    ASSERT_TRUE(WriteFileBytes(Installed(kAda, "Small.pdb"), std::string(2047, 'x')));
    ASSERT_TRUE(WriteFileBytes(Installed(kAda, "Data.pdb"), std::string(2048, 'x')));
    ASSERT_TRUE(CreateDirectoryA(Installed(kAda, "Folder").c_str(), nullptr));
    std::string letter = Document("letter.tdoc", 3071);
    // Two shortcuts to one document give two equal rows; they are not merged.
    Shortcut(kAda, "letter.lnk", letter);
    Shortcut(kAda, "letter again.lnk", letter);
    // The document exists while its shortcut is made and is deleted just afterwards, which leaves
    // a shortcut that can no longer be resolved.
    Shortcut(kAda, "gone.lnk", Document("gone.tdoc", 10));
    ASSERT_TRUE(DeleteFileA((documents_ / "gone.tdoc").c_str()));

    // Must be running before Open, because the error box comes up while the list is being filled
    // for the first time.
    testkit::WindowAnswerer errors("Lodestow Error", "OK", testkit::WindowAnswerer::ThisProcess());
    Open(ada_);
    // The window deletes the shortcut once its box is answered and then goes
    // on filling the list; a message it answers after that comes after both.
    ASSERT_TRUE(errors.WaitFor(1));
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(Installed(kAda, "gone.lnk")); }));
    SendMessageA(window_, WM_NULL, 0, 0);
    Rows expected = Sorted({{"Data.pdb", "2K"},
                            {"Folder", "1K"},
                            {"Game.PRC", "1K"},
                            {"Small.pdb", "1K"},
                            {LongPath(letter), "2K"},
                            {LongPath(letter), "2K"}});
    EXPECT_EQ(expected, ListRows());
    // Counted again after the list is complete, so that a second box for the same or another entry
    // would show up.
    ASSERT_EQ(1u, errors.Count());
    EXPECT_EQ("Unable to resolve shortcut " + Installed(kAda, "gone.lnk") +
                  " - document may have moved or no longer exist.  Deleting shortcut.",
              errors.Texts()[0]);
    EXPECT_TRUE(FileExists(Installed(kAda, "letter.lnk")));
}

TEST_F(MainWindow, RemoveDeletesOnlyTheQueuedEntriesAfterYes) {
    ASSERT_TRUE(WriteFileBytes(Installed(kAda, "Game.PRC"), "app"));
    ASSERT_TRUE(WriteFileBytes(Installed(kAda, "Keep.pdb"), "db"));
    std::string letter = Document("letter.tdoc", 100);
    Shortcut(kAda, "letter.lnk", letter);
    Open(ada_);

    // The shortcut is selected by its document's path, since that is what its row shows, not
    // letter.lnk.
    SelectRows({"Game.PRC", LongPath(letter)});
    {
        // Each answerer lives in a block of its own, so the one that says No is gone before the
        // one that says Yes starts looking for the same title.
        testkit::WindowAnswerer no("Lodestow", "No", testkit::WindowAnswerer::ThisProcess());
        Click(IDC_REMOVE);
        // No wait is needed: Click returns only once the box has been answered and the handler is
        // done.
        ASSERT_EQ(1u, no.Count());
        EXPECT_EQ("You have selected to remove the following file(s).  By doing so, \nthey will not be installed "
                  "onto Ada Lovelace's handheld during the next HotSync operation. \nAre you sure you want to "
                  "remove the file(s)?\n\n" + LongPath(letter) + "\nGame.PRC\n",
                  no.Texts()[0]);
    }
    EXPECT_EQ(3u, ListRows().size());
    EXPECT_TRUE(FileExists(Installed(kAda, "Game.PRC")));

    // Selected afresh, so this half does not depend on the selection surviving the refusal.
    SelectRows({"Game.PRC", LongPath(letter)});
    {
        testkit::WindowAnswerer yes("Lodestow", "Yes", testkit::WindowAnswerer::ThisProcess());
        Click(IDC_REMOVE);
        EXPECT_EQ(1u, yes.Count());
    }
    EXPECT_EQ((Rows{{"Keep.pdb", "1K"}}), ListRows());
    EXPECT_FALSE(FileExists(Installed(kAda, "Game.PRC")));
    EXPECT_FALSE(FileExists(Installed(kAda, "letter.lnk")));
    // Removing a shortcut's row deletes the shortcut from the install folder and leaves the
    // document itself alone.
    EXPECT_TRUE(FileExists(letter));

    // Nothing selected: no question at all.
    testkit::WindowAnswerer any("Lodestow", "Yes", testkit::WindowAnswerer::ThisProcess());
    SelectRows({});
    Click(IDC_REMOVE);
    // Gives an unexpected box time to be answered and counted before the count is compared with
    // zero.
    Sleep(200);
    EXPECT_EQ(0u, any.Count());
}

// The save on leaving a user has to merge: the mode comes from the window, the memory figures from
// the file as it is at that moment. Writing the window's whole copy would bring back the old
// figures, and not writing at all would leave the wrong mode.
TEST_F(MainWindow, SwitchingUsersSavesOnlyThePreferencesOfTheUserLeft) {
    CLSPrefs prefs;
    prefs.SetMode(TranslationMode::Defer);
    // The odd 1023 bytes show that kilobytes are rounded down: 7340032 + 1023 bytes still read as
    // 7168.
    prefs.SetFreeMemory(0, 7 * 1024 * 1024 + 1023);
    prefs.SetTotalMemory(0, 8 * 1024 * 1024);
    std::string adaFolder = root_ / kAda.folder;
    std::string bobFolder = root_ / kBob.folder;
    ASSERT_EQ(0, SavePrefs(&prefs, adaFolder.c_str()));
    ASSERT_TRUE(WriteFileBytes(Installed(kAda, "Ada.prc"), "a"));
    ASSERT_TRUE(WriteFileBytes(Installed(kBob, "Bob.prc"), "b"));

    Open(ada_);
    EXPECT_EQ("7168 / 8192", Text(IDC_MEMORY));
    EXPECT_EQ((Rows{{"Ada.prc", "1K"}}), ListRows());
    // Meanwhile the file changed: new figures, and a mode that only the
    // window's write can put right.
    CLSPrefs meanwhile;
    // No mode is set here, so the file now holds the initial one; if Defer is found later, the
    // window must have written it.
    meanwhile.SetTotalMemory(0, 16 * 1024 * 1024);
    meanwhile.SetFreeMemory(0, 12 * 1024 * 1024);
    ASSERT_EQ(0, SavePrefs(&meanwhile, adaFolder.c_str()));

    ChooseUser(kBob.name);
    EXPECT_EQ((Rows{{"Bob.prc", "1K"}}), ListRows());
    std::unique_ptr<CLSPrefs> saved(LoadPrefs(adaFolder.c_str()));
    EXPECT_EQ(TranslationMode::Defer, saved->GetMode());
    EXPECT_EQ(16u * 1024 * 1024, saved->GetTotalMemory(0));
    EXPECT_EQ(12u * 1024 * 1024, saved->GetFreeMemory(0));
    // Bob had no preferences file and was only switched to, so none may be created for him.
    EXPECT_FALSE(FileExists(bobFolder + "\\LS.prf"));
    // The memory figures are those of the window's start.
    EXPECT_EQ("7168 / 8192", Text(IDC_MEMORY));

    // Done stores the user the window is on at the end, not the one it was opened for.
    Close(IDOK);
    char lastUser[256] = {};
    ASSERT_TRUE(ReadAppString("LastUser", lastUser));
    EXPECT_STREQ("Bob", lastUser);
}

// Bob has no preferences file here, so there are no figures to show.
TEST_F(MainWindow, MemoryUnavailableWithoutFigures) {
    Open(bob_);
    EXPECT_EQ("(Unavailable)", Text(IDC_MEMORY));
}

// Files can arrive in two ways, as one shell drop holding several files or as one message for each
// file, and both must end in the current user's install folder.
TEST_F(MainWindow, DroppedFilesAreQueuedForTheCurrentUser) {
    std::string game = Document("Game.prc", 10);
    std::string data = Document("Data.pdb", 3000);
    std::string tiles = Document("Tiles.pdb", 20);
    Open(ada_);

    // The message is sent, so the copies are finished when it returns and can be checked without
    // waiting.
    SendMessageA(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDropHandle({game, data})), 0);
    EXPECT_EQ("xxxxxxxxxx", ReadFileBytes(Installed(kAda, "Game.prc")));
    EXPECT_TRUE(FileExists(Installed(kAda, "Data.pdb")));

    // A file handed over by the drop target comes as its own message.
    char* item = new char[tiles.size() + 1];
    // Allocated with new[] and not deleted here: the buffer passes to the window with the message.
    std::strcpy(item, tiles.c_str());
    SendMessageA(window_, WM_DROPPED_ITEM, kDroppedFile, reinterpret_cast<LPARAM>(item));
    // The 3000 bytes of Data.pdb come to 2.9 kilobytes and show as 2K.
    EXPECT_EQ((Rows{{"Data.pdb", "2K"}, {"Game.prc", "1K"}, {"Tiles.pdb", "1K"}}), ListRows());
    EXPECT_FALSE(FileExists(Installed(kBob, "Game.prc")));
}

TEST_F(MainWindow, AddStartsInTheLastFolderAndQueuesEverySelectedFile) {
    Document("Game.prc", 10);
    Document("Data.pdb", 10);
    std::string folder = documents_.Path();
    // Stored before Open, so that the file dialog has a folder to start in.
    ASSERT_TRUE(WriteAppString("LastInstallDir", folder.c_str()));
    Open(ada_);

    // Posted because the file dialog is modal and the test has to go on and fill it in.
    PostMessageA(window_, WM_COMMAND, MAKEWPARAM(IDC_ADD, BN_CLICKED), 0);
    HWND open = testkit::WaitForWindow("Open");
    ASSERT_NE(nullptr, open);
    // Names without a folder are taken from the folder the dialog starts in.
    constexpr int kFileNameCombo = 0x47C;
    // Quoted names with a space between them are how the common file dialog takes a multiple
    // selection as text.
    SetDlgItemTextA(open, kFileNameCombo, "\"Game.prc\" \"Data.pdb\"");
    PostMessageA(open, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(testkit::WaitForWindowGone("Open"));

    // The dialog closes before the window has copied the files, so its disappearance alone does
    // not mean that the rows are there.
    EXPECT_TRUE(WaitUntil([&] { return ListRows().size() == 2; }));
    EXPECT_EQ((Rows{{"Data.pdb", "1K"}, {"Game.prc", "1K"}}), ListRows());
    char lastFolder[256] = {};
    ASSERT_TRUE(ReadAppString("LastInstallDir", lastFolder));
    // Both sides are brought to long form, since the dialog may return the folder in a different
    // form from the one stored.
    EXPECT_EQ(LongPath(folder), LongPath(lastFolder));
}

TEST_F(MainWindow, DisabledWhileHotSyncRunsThenReadsTheListAgain) {
    Open(ada_);
    EXPECT_TRUE(ListRows().empty());
    // A bare window with this title is enough to stand for a running HotSync operation. It is
    // created without WS_VISIBLE, so it does not appear on the screen.
    HWND progress = CreateWindowExA(0, "STATIC", "HotSync Progress", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(nullptr, progress);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowEnabled(window_); }));

    // Installed meanwhile; shown only when the operation is over.
    ASSERT_TRUE(WriteFileBytes(Installed(kAda, "Synced.prc"), "x"));
    // Long enough for a premature re-read, or for the window being enabled too soon, to show
    // itself.
    Sleep(1200);
    EXPECT_FALSE(IsWindowEnabled(window_));
    EXPECT_TRUE(ListRows().empty());

    DestroyWindow(progress);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(window_) != FALSE; }));
    // Read without a further wait: by the time the window is enabled again, the new list must
    // already be in it.
    EXPECT_EQ((Rows{{"Synced.prc", "1K"}}), ListRows());
}

// The window is closed while its watcher is held up by an error box. Close must still return, the
// box must go away, and the re-read must still deal with the broken shortcut.
TEST_F(MainWindow, ClosingDuringTheWatchersReportStillEndsTheWatcher) {
    std::string letter = Document("letter.tdoc", 10);
    Open(ada_);
    HWND progress = CreateWindowExA(0, "STATIC", "HotSync Progress", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
    // The broken shortcut is added only after the window has noticed the operation, so it is the
    // re-read at the end that meets it and not the first filling of the list.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(window_); }));
    Shortcut(kAda, "letter.lnk", letter);
    ASSERT_TRUE(DeleteFileA(letter.c_str()));
    DestroyWindow(progress);
    // The watcher's re-read now waits on its report; nobody answers it.
    ASSERT_NE(nullptr, testkit::WaitForWindow("Lodestow Error"));

    // The unsigned difference of two tick counts stays right even if the counter wraps in between.
    DWORD start = GetTickCount();
    Close(IDCANCEL);
    EXPECT_LT(GetTickCount() - start, 15000u);
    EXPECT_TRUE(testkit::WaitForWindowGone("Lodestow Error", 2000));
    // The shortcut is deleted although nobody pressed OK in the box.
    EXPECT_FALSE(FileExists(Installed(kAda, "letter.lnk")));
}

// A document that exists but cannot be opened is treated differently from one that is gone: the
// error is reported, but the row and the shortcut stay.
TEST_F(MainWindow, ShortcutWhoseDocumentCannotBeOpenedStaysListed) {
    std::string letter = Document("letter.tdoc", 5000);
    Shortcut(kAda, "letter.lnk", letter);
    // A share mode of 0 makes any other attempt to open the file fail while this handle is held.
    HANDLE held = CreateFileA(letter.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    testkit::WindowAnswerer errors("Lodestow Error", "OK", testkit::WindowAnswerer::ThisProcess());
    Open(ada_);
    // The size could not be read, so the row shows the least value, 1K, instead of the 4K that
    // 5000 bytes would give.
    EXPECT_EQ((Rows{{LongPath(letter), "1K"}}), ListRows());
    ASSERT_EQ(1u, errors.Count());
    EXPECT_EQ("Unable to open " + LongPath(letter) + " - document may have moved or no longer exist.",
              errors.Texts()[0]);
    CloseHandle(held);
    EXPECT_TRUE(FileExists(Installed(kAda, "letter.lnk")));
}

// One way of ending the window: whether it is minimised first, and which button closes it.
struct PositionCase {
    const char* name;
    bool minimise;
    int button;
};

TEST_F(MainWindow, PositionIsRestoredAsStoredAndSavedAtTheEnd) {
    // Both rows run in one test, so the second pass also writes over the position that the first
    // one saved.
    for (const PositionCase& row : {PositionCase{"done", false, IDOK}, PositionCase{"minimised", true, IDCANCEL}}) {
        SCOPED_TRACE(row.name);
        // Far right of the 1280-pixel screen: applied all the same.
        ASSERT_TRUE(WriteAppDword("X", 1500));
        ASSERT_TRUE(WriteAppDword("Y", 40));
        Open(ada_);
        RECT rect{};
        GetWindowRect(window_, &rect);
        EXPECT_EQ(1500, rect.left);
        EXPECT_EQ(40, rect.top);

        // Moved away from the stored 1500 and 40, so that finding 30 and 50 afterwards proves a
        // new save.
        SetWindowPos(window_, nullptr, 30, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        if (row.minimise) {
            // Windows parks a minimised window far off the screen, so saving its current rectangle
            // would store a useless position; what must be saved is the place it returns to when
            // restored.
            ShowWindow(window_, SW_MINIMIZE);
        }
        Close(row.button);
        DWORD x = 0;
        DWORD y = 0;
        ASSERT_TRUE(ReadAppDword("X", &x));
        ASSERT_TRUE(ReadAppDword("Y", &y));
        EXPECT_EQ(30u, x);
        EXPECT_EQ(50u, y);
    }
}

TEST_F(MainWindow, NoUserGivenPicksOneWithMenuTipsAndLayout) {
    Open(-1);
    HWND combo = Control(IDC_USER_COMBO);
    EXPECT_EQ(2, SendMessageA(combo, CB_GETCOUNT, 0, 0));
    // Some user must be selected; which of the two does not matter here.
    EXPECT_NE(CB_ERR, SendMessageA(combo, CB_GETCURSEL, 0, 0));
    EXPECT_EQ("http://www.handheld-platform.example/", Text(IDC_PLATFORM_LINK));

    // FALSE asks for the window's own copy of the system menu, the one its entries were added to.
    HMENU menu = GetSystemMenu(window_, FALSE);
    const std::pair<UINT, const char*> entries[] = {{64, "&Preferences..."},
                                                    {48, "View &Install Directory..."},
                                                    {32, "View Plu&gin Directory..."},
                                                    {16, "&About Lodestow..."}};
    for (const auto& [command, caption] : entries) {
        char text[128] = {};
        GetMenuStringA(menu, command, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(caption, text);
    }

    HWND tips = nullptr;
    // The tooltip is a top-level window owned by the main one, not a child control, so GetDlgItem
    // cannot find it. The loop goes from one tooltip window to the next, starting after the last
    // one found, until the owner matches or none are left and tips is null.
    while ((tips = FindWindowExA(nullptr, tips, TOOLTIPS_CLASSA, nullptr)) && GetWindow(tips, GW_OWNER) != window_) {
    }
    ASSERT_NE(nullptr, tips);
    EXPECT_EQ(7, SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0));
    EXPECT_EQ(1000, SendMessageA(tips, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
    char tipText[256] = {};
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window_;
    // The tools are identified by their control's window handle, not its id; with the id the text
    // would not be found.
    tool.uId = reinterpret_cast<UINT_PTR>(Control(IDC_USER_COMBO));
    tool.lpszText = tipText;
    SendMessageA(tips, TTM_GETTEXTA, sizeof tipText, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ("Select a user for whom files will be installed.", tipText);

    // A picture of the window for people to look at.
    testkit::SaveScreenshot(window_, "main-window");
}

// Ends in a backslash, so that a file name can be appended directly.
std::string PluginFolderBesideTheProgram() {
    std::string folder = palmsim::BinPath("lsplugins");
    return folder + "\\";
}

// The tests' converter in the plug-in folder beside the program, loaded.
void InstallTestConverter() {
    std::string plugins = PluginFolderBesideTheProgram();
    // The result is ignored because the folder may already be there; if it is missing after all,
    // the copy below fails and says so.
    CreateDirectoryA(plugins.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(palmsim::BinPath("testconverter.dll").c_str(), (plugins + "testconverter.dll").c_str(),
                          FALSE));
    // Comes after the copy, since loading takes what is in the folder at that moment.
    LoadPlugins(nullptr, false);
}

void RemoveTestConverter() {
    // Unloaded first, because Windows does not let a DLL be deleted while it is loaded.
    UnloadPlugins();
    DeleteFileA((PluginFolderBesideTheProgram() + "testconverter.dll").c_str());
}

TEST_F(MainWindow, FolderCommandsOpenThePluginFolderAndTheUsersInstallFolder) {
    ShellOpens shell;
    Open(ada_);
    SysCommand(32);
    // The first folder must have been opened before the second command is posted, so that the
    // order in the list of opens is certain.
    ASSERT_EQ(1u, shell.WaitFor(1).size());
    SysCommand(48);
    std::vector<std::string> opened = shell.WaitFor(2);
    ASSERT_EQ(2u, opened.size());
    EXPECT_EQ(ComparablePath(PluginFolderBesideTheProgram()), ComparablePath(opened[0]));
    // An empty name gives the install folder itself. Both sides are made comparable first, so that
    // differences in how a path is written do not count.
    EXPECT_EQ(ComparablePath(Installed(kAda, "")), ComparablePath(opened[1]));
}

// A modal dialog of the main window is owned by it: the window stays
// disabled underneath, and the dialog sits over its middle.
TEST_F(MainWindow, AboutRunsOwnedByTheWindowAndCentredOnIt) {
    Open(ada_);
    HWND about = OpenOwnedDialog("About Lodestow", [&] { SysCommand(16); });
    ASSERT_NE(nullptr, about);
    EXPECT_EQ("1.51", testkit::WindowText(GetDlgItem(about, IDC_ABOUT_VERSION)));
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(testkit::WaitForWindowGone("About Lodestow"));
    // By the time the dialog is gone the window must already be enabled again, or Windows would
    // hand the focus to some other window.
    EXPECT_TRUE(IsWindowEnabled(window_));
}

// Both cases pick the same entry and differ only in the button, so Cancel has to drop a real
// change. The file is written in either case, with the mode from the window and the memory figures
// from the file.
TEST_F(MainWindow, PreferencesChangeTheModeOnOkAndAreWrittenBackEitherWay) {
    struct Case {
        const char* name;
        int button;
        TranslationMode expected;
    } cases[] = {
        {"ok", IDOK, TranslationMode::Immediate},
        {"cancelled", IDCANCEL, TranslationMode::Defer},
    };
    std::string adaFolder = root_ / kAda.folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLSPrefs stored;
        stored.SetMode(TranslationMode::Defer);
        stored.SetTotalMemory(0, 8 * 1024 * 1024);
        ASSERT_EQ(0, SavePrefs(&stored, adaFolder.c_str()));
        Open(ada_);
        // Changed underneath the window: its write keeps these figures and
        // puts its own mode back.
        CLSPrefs meanwhile;
        meanwhile.SetTotalMemory(0, 16 * 1024 * 1024);
        meanwhile.SetFreeMemory(0, 12 * 1024 * 1024);
        ASSERT_EQ(0, SavePrefs(&meanwhile, adaFolder.c_str()));

        HWND prefs = OpenOwnedDialog("Lodestow Preferences", [&] { SysCommand(64); });
        ASSERT_NE(nullptr, prefs);
        EXPECT_EQ("Defer", testkit::ComboText(prefs, IDC_PREFS_MODE));
        // The entry at index 2 is Immediate, as the case closed with OK confirms.
        testkit::PickComboEntry(prefs, IDC_PREFS_MODE, 2);
        PostMessageA(prefs, WM_COMMAND, c.button, 0);
        ASSERT_TRUE(testkit::WaitForWindowGone("Lodestow Preferences"));
        std::unique_ptr<CLSPrefs> saved;
        // The write follows the closing of the dialog, so the file is polled. The file was last
        // saved with the initial mode, Ask; any other mode means the window has written since.
        EXPECT_TRUE(WaitUntil([&] {
            saved.reset(LoadPrefs(adaFolder.c_str()));
            return saved->GetMode() != TranslationMode::Ask;
        }));
        EXPECT_TRUE(IsWindowEnabled(window_));
        EXPECT_EQ(c.expected, saved->GetMode());
        EXPECT_EQ(16u * 1024 * 1024, saved->GetTotalMemory(0));
        EXPECT_EQ(12u * 1024 * 1024, saved->GetFreeMemory(0));
        Close(IDOK);
    }
}

// The file was busy past the wait, or could not be read, when the window
// loaded it: the window holds the initial mode, which is nobody's choice,
// and must not write it, not even once the file is good again.
TEST_F(MainWindow, AModeNeverReadFromTheFileIsNotWrittenBack) {
    // Keeps the busy passes short, since each one sits out the wait when the window loads the
    // file.
    testkit::ScopedEnvironment shortWait(kPrefsWaitVariable, "50");
    const std::string adaFolder = root_ / kAda.folder;
    const std::string file = adaFolder + "\\LS.prf";
    CLSPrefs stored;
    stored.SetMode(TranslationMode::Defer);
    stored.SetTotalMemory(0, 8 * 1024 * 1024);
    stored.SetFreeMemory(0, 4 * 1024 * 1024);
    // The encoded bytes are kept for the comparison at the end and, cut short, also serve as the
    // unreadable file.
    const std::vector<uint8_t> good = EncodePrefs(stored);
    const std::string goodBytes(good.begin(), good.end());
    // Four passes: two reasons why the first read fails, each followed by two ways in which the
    // window might write.
    for (bool busy : {true, false}) {
        for (bool throughPreferences : {false, true}) {
            SCOPED_TRACE(std::string(busy ? "busy" : "unreadable") +
                         (throughPreferences ? ", preferences cancelled" : ", user switched"));
            ASSERT_TRUE(WriteFileBytes(file, busy ? goodBytes : goodBytes.substr(0, 20)));
            // Held without sharing across Open, so that the window's first read fails; it is let
            // go right afterwards, so later reads and writes can succeed.
            HANDLE held = busy ? CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                               : INVALID_HANDLE_VALUE;
            ASSERT_EQ(busy, held != INVALID_HANDLE_VALUE);
            Open(ada_);
            if (busy) {
                CloseHandle(held);
            } else {
                ASSERT_TRUE(WriteFileBytes(file, goodBytes));  // put right by someone else
            }
            // The file is good again by now, but the window does not look at it again unasked, so
            // it still has no figures.
            EXPECT_EQ("(Unavailable)", Text(IDC_MEMORY));
            if (throughPreferences) {
                // The dialog shows the mode the file holds once it can be
                // read, and the window its figures.
                HWND prefs = OpenOwnedDialog("Lodestow Preferences", [&] { SysCommand(64); });
                ASSERT_NE(nullptr, prefs);
                EXPECT_EQ("Defer", testkit::ComboText(prefs, IDC_PREFS_MODE));
                EXPECT_EQ("4096 / 8192", Text(IDC_MEMORY));
                PostMessageA(prefs, WM_COMMAND, IDCANCEL, 0);
                ASSERT_TRUE(testkit::WaitForWindowGone("Lodestow Preferences"));
            } else {
                // Ada is left twice: the first time with a mode that was never read, the second
                // time after her file could be loaded. Neither may alter the file.
                ChooseUser(kBob.name);
                ChooseUser(kAda.name);
                ChooseUser(kBob.name);
            }
            Close(IDOK);
            // Compared byte for byte, so a change to the mode, the figures or anything else in the
            // file is noticed.
            EXPECT_EQ(goodBytes, ReadFileBytes(file));
        }
    }
}

// A mode the user picks is saved, or the user hears why not in one box
// titled with the program's name; then it is saved at the next chance the
// window has. A read-only file is refused at once, not after the wait.
TEST_F(MainWindow, AChosenModeThatCannotBeSavedIsToldOnceAndSavedAtTheNextChance) {
    const std::string adaFolder = root_ / kAda.folder;
    const std::string file = adaFolder + "\\LS.prf";
    // The occasions at which the window tries a failed save again; each row frees the file just
    // before one of them.
    enum class Chance { kDone, kHotSyncEnd, kPreferencesAgain, kFilesAdded };
    struct Row {
        const char* name;
        bool readOnly;  // else held open elsewhere, with no sharing
        Chance chance;
        // The text the message gives after the file's path; it differs between a file in use and
        // one that is denied.
        const char* reason;
    } rows[] = {
        {"held, free by Done", false, Chance::kDone, "the file is in use by another program"},
        {"held, free by a HotSync operation's end", false, Chance::kHotSyncEnd,
         "the file is in use by another program"},
        {"held, free when the preferences open again", false, Chance::kPreferencesAgain,
         "the file is in use by another program"},
        {"held, free when a file is added", false, Chance::kFilesAdded, "the file is in use by another program"},
        {"read-only to the end", true, Chance::kDone, "access to the file was denied"},
    };
    const std::string game = Document("Game.prc", 10);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The shipped wait where the file is read-only: it must not be spent.
        testkit::ScopedEnvironment wait(kPrefsWaitVariable, row.readOnly ? "5000" : "300");
        CLSPrefs stored;
        stored.SetMode(TranslationMode::Defer);
        stored.SetTotalMemory(0, 8 * 1024 * 1024);
        stored.SetFreeMemory(0, 4 * 1024 * 1024);
        // The first save must not meet a read-only attribute. On the first pass the file does not
        // exist yet, and that failure is harmless.
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_EQ(0, SavePrefs(&stored, adaFolder.c_str()));
        const std::string before = ReadFileBytes(file);
        Open(ada_);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (row.readOnly) {
            // Made read-only after Open, so the window has loaded the file normally and only
            // writing is affected.
            ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
        } else {
            held = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, held);
        }

        // Lives until the end of the row, so the count checked there includes boxes from the later
        // attempts as well.
        testkit::WindowAnswerer told("Lodestow", "OK", testkit::WindowAnswerer::ThisProcess());
        HWND prefs = OpenOwnedDialog("Lodestow Preferences", [&] { SysCommand(64); });
        ASSERT_NE(nullptr, prefs);
        testkit::PickComboEntry(prefs, IDC_PREFS_MODE, 2);
        const DWORD chosen = GetTickCount();
        PostMessageA(prefs, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(told.WaitFor(1));
        if (row.readOnly) {
            // The wait is set to 5000 in this row, so an answer within 2000 shows that a refused
            // file is not waited for.
            EXPECT_LT(GetTickCount() - chosen, 2000u);
        }
        EXPECT_EQ("The file translation mode you chose could not be saved in " + file + ": " + row.reason +
                      ".\n\nLodestow will save it as soon as it can while this window is open.",
                  told.Texts()[0]);
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        // The failed attempt must leave the file as it was, not emptied or half written.
        EXPECT_EQ(before, ReadFileBytes(file));

        switch (row.chance) {
        case Chance::kDone:
            break;
        case Chance::kHotSyncEnd: {
            HWND progress = CreateWindowExA(0, "STATIC", "HotSync Progress", WS_POPUP, 0, 0, 10, 10, nullptr,
                                            nullptr, nullptr, nullptr);
            // The window has to notice the operation before it is ended; destroyed too early, the
            // progress window might go unseen and no end would be acted on.
            ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(window_); }));
            DestroyWindow(progress);
            break;
        }
        case Chance::kPreferencesAgain: {
            HWND again = OpenOwnedDialog("Lodestow Preferences", [&] { SysCommand(64); });
            ASSERT_NE(nullptr, again);
            // Read without waiting: the save has to be made before the dialog appears, so the mode
            // is already in the file.
            EXPECT_EQ(TranslationMode::Immediate, std::unique_ptr<CLSPrefs>(LoadPrefs(adaFolder.c_str()))->GetMode());
            EXPECT_EQ("Immediate", testkit::ComboText(again, IDC_PREFS_MODE));
            PostMessageA(again, WM_COMMAND, IDCANCEL, 0);
            ASSERT_TRUE(testkit::WaitForWindowGone("Lodestow Preferences"));
            break;
        }
        case Chance::kFilesAdded:
            SendMessageA(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDropHandle({game})), 0);
            break;
        }
        if (row.chance != Chance::kDone) {
            // Checked before the window is closed, since closing is another chance to save and
            // would hide a failure of the one under test.
            EXPECT_TRUE(WaitUntil([&] {
                return std::unique_ptr<CLSPrefs>(LoadPrefs(adaFolder.c_str()))->GetMode() == TranslationMode::Immediate;
            }));
        }
        Close(IDOK);
        std::unique_ptr<CLSPrefs> saved(LoadPrefs(adaFolder.c_str()));
        // A file that stays read-only still refuses at closing and keeps Defer; in the other rows
        // the chosen mode has arrived by now.
        EXPECT_EQ(row.readOnly ? TranslationMode::Defer : TranslationMode::Immediate, saved->GetMode());
        EXPECT_EQ(8u * 1024 * 1024, saved->GetTotalMemory(0));
        // The read-only row has failed a second time at closing, yet the user is told only once.
        EXPECT_EQ(1u, told.Count());
        // Windows refuses to delete a read-only file, so the attribute is taken off before the
        // temporary folder is cleaned up.
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// The preferences dialog edits the window's object for the current user:
// while it is open, nothing may switch the user and free that object, not
// even the end of a HotSync operation, which enables the window again.
TEST_F(MainWindow, NothingUnderTheOpenPreferencesCanSwitchTheUser) {
    Open(ada_);
    SysCommand(64);
    HWND prefs = testkit::WaitForWindow("Lodestow Preferences");
    ASSERT_NE(nullptr, prefs);
    EXPECT_FALSE(IsWindowEnabled(window_));

    HWND progress = CreateWindowExA(0, "STATIC", "HotSync Progress", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(nullptr, progress);
    // There is no state to wait for here, because the dialog already keeps the window disabled.
    // The pauses leave time for the start and then the end of the operation to be noticed.
    Sleep(800);
    DestroyWindow(progress);
    Sleep(1200);
    EXPECT_FALSE(IsWindowEnabled(window_));

    testkit::PickComboEntry(prefs, IDC_PREFS_MODE, 2);
    // The dialog must still be working on a living object: its choice has to reach Ada's file
    // after the operation has come and gone.
    PostMessageA(prefs, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(testkit::WaitForWindowGone("Lodestow Preferences"));
    EXPECT_TRUE(IsWindowEnabled(window_));
    std::unique_ptr<CLSPrefs> saved(LoadPrefs((root_ / kAda.folder).c_str()));
    ASSERT_NE(nullptr, saved);
    EXPECT_EQ(TranslationMode::Immediate, saved->GetMode());
}

TEST_F(MainWindow, FolderAndPreferencesCommandsDoNothingWithoutAUser) {
    // Replaces the two users from SetUp with none.
    SetUpUsers({});
    ShellOpens shell;
    Open(-1);
    SysCommand(48);
    SysCommand(64);
    // The plug-in folder belongs to no user, so this command still works; posted last, it marks
    // the point at which the two before it have been handled.
    SysCommand(32);
    // The commands run in order: once the folder is open, the others are done.
    ASSERT_EQ(1u, shell.WaitFor(1).size());
    // Leaves time for an unwanted second open to arrive before the count is taken.
    Sleep(500);
    std::vector<std::string> opened = shell.Opened();
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(ComparablePath(PluginFolderBesideTheProgram()), ComparablePath(opened[0]));
    EXPECT_FALSE(testkit::WaitForWindow("Lodestow Preferences", 200));
}

TEST_F(MainWindow, FileForNoUserIsRefusedWithAMessage) {
    SetUpUsers({});
    std::string game = Document("Game.prc", 10);
    std::string letter = Document("letter.tdoc", 10);
    testkit::WindowAnswerer errors("Lodestow Error", "OK", testkit::WindowAnswerer::ThisProcess());
    Open(-1);
    // Each dropped file is refused with a box of its own, so two files give two messages. The send
    // returns only after both have been answered.
    SendMessageA(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDropHandle({game, letter})), 0);
    EXPECT_EQ((std::vector<std::string>{"Please select a user before adding files.",
                                        "Please select a user before adding files."}),
              errors.Texts());
    EXPECT_TRUE(ListRows().empty());
}

// The build puts the manual page beside the programs, as it is shipped.
TEST_F(MainWindow, HelpOpensTheShippedManualPageWhenTheHelpFileIsMissing) {
    std::string manual = palmsim::BinPath("LSManual.html");
    ASSERT_TRUE(FileExists(manual));
    ASSERT_TRUE(FileExists(palmsim::BinPath("Lodestow.exe")));
    // The manual page is only the fallback, so the test means something only while the help file
    // is absent.
    ASSERT_FALSE(FileExists(palmsim::BinPath("Lodestow.chm")));
    ShellOpens shell;
    Open(ada_);
    Press(window_, IDC_HELP_BUTTON);
    std::vector<std::string> opened = shell.WaitFor(1);
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(ComparablePath(manual), ComparablePath(opened[0]));

    // The plug-in manager's Help is the same help.
    Press(window_, IDC_PLUGINS);
    HWND plugins = testkit::WaitForWindow("Lodestow - Plugins");
    ASSERT_NE(nullptr, plugins);
    Press(plugins, IDC_PLUGINS_HELP);
    // The opens are counted from the start of the test, so the manager's is the second.
    opened = shell.WaitFor(2);
    ASSERT_EQ(2u, opened.size());
    EXPECT_EQ(ComparablePath(manual), ComparablePath(opened[1]));
    PostMessageA(plugins, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(testkit::WaitForWindowGone("Lodestow - Plugins"));
}

TEST_F(MainWindow, PluginManagerRunsOwnedByTheWindowAndCentredOnIt) {
    Open(ada_);
    // Unlike the system-menu dialogs, this one is opened by a button of the window.
    HWND plugins = OpenOwnedDialog("Lodestow - Plugins", [&] { Press(window_, IDC_PLUGINS); });
    ASSERT_NE(nullptr, plugins);
    PostMessageA(plugins, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(testkit::WaitForWindowGone("Lodestow - Plugins"));
    EXPECT_TRUE(IsWindowEnabled(window_));
}

// Every link button of the main window and the dialogs it opens: an
// underlined blue caption, opened in the browser when clicked.
TEST_F(MainWindow, LinkButtonsAreDrawnAsLinksAndOpenTheirAddress) {
    // Records the opens, so that an address can be compared with the caption of the link that was
    // pressed.
    ShellOpens shell;
    Open(ada_);
    struct Case {
        const char* name;
        const char* title;  // null: the main window
        UINT sysCommand;    // opens the dialog; 0: the Plugins button does
        int control;
    } cases[] = {
        {"main window product link", nullptr, 0, IDC_PRODUCT_LINK},
        {"main window platform link", nullptr, 0, IDC_PLATFORM_LINK},
        {"about box", "About Lodestow", 16, IDC_ABOUT_LINK},
        {"plug-in manager", "Lodestow - Plugins", 0, IDC_PLUGINS_LINK},
    };
    size_t expectedOpens = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND dialog = window_;
        if (c.title) {
            if (c.sysCommand) {
                SysCommand(c.sysCommand);
            } else {
                Press(window_, IDC_PLUGINS);
            }
            dialog = testkit::WaitForWindow(c.title);
            ASSERT_NE(nullptr, dialog);
        }
        HWND control = GetDlgItem(dialog, c.control);
        // The caption is the address itself, so what is shown and what is opened are held to the
        // same text.
        std::string address = testkit::WindowText(control);
        EXPECT_EQ(0u, address.find("http://")) << address;
        BluePixels blue = BlueOnScreen(control);
        EXPECT_GT(blue.count, 100);
        // A blue run of this length in one row is expected from the underline; the strokes of the
        // letters are broken up by gaps.
        EXPECT_GT(blue.longestRow, 40);

        Press(dialog, c.control);
        // The list of opens grows through the whole loop, so each case waits for one more than the
        // last and looks at the newest.
        std::vector<std::string> opened = shell.WaitFor(++expectedOpens);
        ASSERT_EQ(expectedOpens, opened.size());
        EXPECT_EQ(address, opened.back());
        if (c.title) {
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            ASSERT_TRUE(testkit::WaitForWindowGone(c.title));
        }
    }
}

// Of two users whose names differ only in case, the name finds the first in
// the table, and the combo shows the first entry that begins with it.
TEST_F(MainWindow, UsersWhoseNamesDifferOnlyInCase) {
    const SimUser upper{"Ash", 10, "AshUpper"};
    const SimUser lower{"ash", 11, "AshLower"};
    SetUpUsers({upper, lower});
    // Both spellings give index 0, the first of the two in the table; a mere beginning of a name,
    // as in As, is not found.
    EXPECT_EQ(0, FindUserByName("ash"));
    EXPECT_EQ(0, FindUserByName("ASH"));
    EXPECT_EQ(-1, FindUserByName("As"));
    ASSERT_TRUE(WriteFileBytes(Installed(upper, "Upper.prc"), "u"));
    ASSERT_TRUE(WriteFileBytes(Installed(lower, "Lower.prc"), "l"));

    // Index 1 is the lower-case user, whose name alone would lead to the other one.
    Open(1);
    HWND combo = Control(IDC_USER_COMBO);
    EXPECT_EQ(0, SendMessageA(combo, CB_GETCURSEL, 0, 0));
    // The window is on the user it was given, whichever entry shows.
    EXPECT_EQ((Rows{{"Lower.prc", "1K"}}), ListRows());

    // Picking either entry finds the first of the two.
    for (int entry : {1, 0}) {
        SCOPED_TRACE(entry);
        // Picked by position, because a search by name would stop at the same entry both times.
        testkit::PickComboEntry(window_, IDC_USER_COMBO, entry);
        EXPECT_EQ((Rows{{"Upper.prc", "1K"}}), ListRows());
    }
}

// The install core's question has no owner of its own, yet the window
// stays disabled while it waits: the file's plug-in, found before the
// question, must not be removed in the plug-in manager meanwhile.
TEST_F(MainWindow, WindowStaysDisabledWhileAQueuedFileAsks) {
    InstallTestConverter();
    std::string letter = Document("letter.tdoc", 10);
    Open(ada_);

    // Posted, since the question holds up the handler and the test has to be free to answer it.
    PostMessageA(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDropHandle({letter})), 0);
    HWND question = testkit::WaitForWindow("Lodestow Question");
    ASSERT_NE(nullptr, question);
    EXPECT_FALSE(IsWindowEnabled(window_));
    EXPECT_TRUE(testkit::PressButton(question, "Yes"));
    ASSERT_TRUE(testkit::WaitForWindowGone("Lodestow Question"));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(window_) != FALSE; }));
    // A document that is not converted on the spot is queued as a shortcut to it.
    EXPECT_TRUE(FileExists(Installed(kAda, "letter.lnk")));
    EXPECT_EQ((Rows{{LongPath(letter), "1K"}}), ListRows());

    // Closed before the converter is unloaded, so that no running window still has the plug-in in
    // use.
    Close(IDOK);
    RemoveTestConverter();
}

// Each dropped document converts at once with the window disabled and a
// progress window in front; afterwards the keyboard is where it was.
TEST_F(MainWindow, AfterDroppedDocumentsConvertTheKeyboardIsBackInTheWindow) {
    InstallTestConverter();
    CLSPrefs immediate;
    // With this mode a dropped document is converted straight away, without a question first.
    immediate.SetMode(TranslationMode::Immediate);
    ASSERT_EQ(0, SavePrefs(&immediate, (root_ / kAda.folder).c_str()));
    // Two documents, so that the second conversion starts when the first has already disabled and
    // enabled the window once.
    std::vector<std::string> letters = {Document("first.tdoc", 10), Document("second.tdoc", 10)};

    struct Case {
        const char* name;
        std::function<void()> drop;
    } cases[] = {
        {"dropped by the shell",
         [&] { PostMessageA(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDropHandle(letters)), 0); }},
        {"handed over by the drop target",
         [&] {
             for (const std::string& letter : letters) {
                 // Each document gets a buffer and a message of its own; the window takes over the
                 // buffer, as with any item from the drop target.
                 char* item = new char[letter.size() + 1];
                 std::strcpy(item, letter.c_str());
                 PostMessageA(window_, WM_DROPPED_ITEM, kDroppedFile, reinterpret_cast<LPARAM>(item));
             }
         }},
    };
    Open(ada_);
    HWND list = Control(IDC_INSTALL_LIST);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Output from the case before would satisfy the wait below at once, so it is removed. In
        // the first case there is nothing to delete and the failure does not matter.
        for (const char* name : {"first.pdb", "second.pdb"}) {
            DeleteFileA(Installed(kAda, name).c_str());
        }
        SetForegroundWindow(window_);
        // The dialog is asked to move the focus itself, because SetFocus does not work on a window
        // of another thread. TRUE says that the parameter is a control's handle.
        PostMessageA(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list), TRUE);
        ASSERT_TRUE(WaitUntil([&] { return FocusOf(window_) == list; }));

        c.drop();
        ASSERT_TRUE(WaitUntil([&] {
            return FileExists(Installed(kAda, "first.pdb")) && FileExists(Installed(kAda, "second.pdb"));
        }));
        // Existing output files do not mean the work is over: the progress window must be gone and
        // the window enabled before the focus can be judged.
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(window_) && !FindWindowA(nullptr, "Lodestow Progress"); }));
        // Activation settles a little after the progress window goes, hence the wait; the two
        // checks after it show which half failed.
        EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window_ && FocusOf(window_) == list; }, 5000));
        EXPECT_EQ(window_, GetForegroundWindow());
        EXPECT_EQ(list, FocusOf(window_));
    }

    Close(IDOK);
    RemoveTestConverter();
}

}  // namespace
