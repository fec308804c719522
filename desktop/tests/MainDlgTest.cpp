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
#include <thread>
#include <utility>
#include <vector>

#include "AppRegistry.h"
#include "DesktopSetup.h"
#include "DropHandle.h"
#include "FileUtils.h"
#include "MainDlg.h"
#include "PrefsFile.h"
#include "Screenshot.h"
#include "ShellLink.h"
#include "TempFolder.h"
#include "Users.h"
#include "WindowDriver.h"
#include "resource.h"

namespace {

using palmsim::SimUser;
using testkit::FileExists;
using testkit::ReadFileBytes;
using testkit::WriteFileBytes;
using Rows = std::vector<std::pair<std::string, std::string>>;

const SimUser kAda{"Ada Lovelace", 1001, "LovelaceA"};
const SimUser kBob{"Bob", 7, "Bob7"};

std::string LongPath(const std::string& path) {
    char out[MAX_PATH] = {};
    GetLongPath(path.c_str(), out);
    return out;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        Sleep(20);
    }
    return true;
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Lodestow");
        palmsim::DesktopSetup setup;
        setup.simFolder = sim_.Path();
        setup.rootFolder = root_.Path();
        setup.users = {kAda, kBob};
        std::string error;
        ASSERT_TRUE(palmsim::SetUpDesktop(setup, error)) << error;
        ASSERT_EQ(2, LoadUsers());
        ada_ = FindUserByName(kAda.name.c_str());
        bob_ = FindUserByName(kBob.name.c_str());
    }
    void TearDown() override {
        if (thread_.joinable()) {
            Close(IDCANCEL);
        }
        FreeUsers();
        SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Lodestow");
    }

    void Open(int userIndex) {
        thread_ = std::thread([this, userIndex] {
            OleInitialize(nullptr);
            {
                CLSMainDlg dialog;
                if (userIndex != -1) {
                    dialog.SetUser(userIndex);
                }
                dialog.DoModal(nullptr);
            }
            OleUninitialize();
        });
        window_ = testkit::WaitForWindow("Lodestow");
        ASSERT_NE(nullptr, window_);
    }
    void Close(int button) {
        PostMessageA(window_, WM_COMMAND, button, 0);
        thread_.join();
    }

    HWND Control(int id) const { return GetDlgItem(window_, id); }
    std::string Installed(const SimUser& user, const std::string& name) {
        return palmsim::InstallFolderOf(user) + name;
    }
    std::string Document(const std::string& name, size_t size) {
        EXPECT_TRUE(WriteFileBytes(documents_ / name, std::string(size, 'x')));
        return documents_ / name;
    }
    void Shortcut(const SimUser& user, const std::string& name, const std::string& target) {
        ShellLinkInfo info{};
        std::strcpy(info.path, target.c_str());
        ASSERT_TRUE(SUCCEEDED(CreateShortcut(Installed(user, name).c_str(), &info)));
    }

    Rows ListRows() const {
        HWND list = Control(IDC_INSTALL_LIST);
        Rows rows;
        int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            rows.emplace_back(Cell(row, 0), Cell(row, 1));
        }
        return rows;
    }
    std::string Cell(int row, int column) const {
        char text[MAX_PATH] = {};
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(Control(IDC_INSTALL_LIST), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
        return text;
    }
    void SelectRows(const std::vector<std::string>& names) {
        Rows rows = ListRows();
        for (size_t row = 0; row < rows.size(); ++row) {
            bool wanted = std::find(names.begin(), names.end(), rows[row].first) != names.end();
            LVITEMA state{};
            state.stateMask = LVIS_SELECTED;
            state.state = wanted ? LVIS_SELECTED : 0;
            SendMessageA(Control(IDC_INSTALL_LIST), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
        }
    }
    void Click(int id) { SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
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

    testkit::TempFolder sim_;
    testkit::TempFolder root_;
    testkit::TempFolder documents_;
    int ada_ = -1;
    int bob_ = -1;
    std::thread thread_;
    HWND window_ = nullptr;
};

Rows Sorted(Rows rows) {
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return lstrcmpiA(a.first.c_str(), b.first.c_str()) < 0; });
    return rows;
}

TEST_F(MainWindow, ListShowsEntriesAndShortcutsAsTheirDocuments) {
    ASSERT_TRUE(WriteFileBytes(Installed(kAda, "Game.PRC"), ""));
    ASSERT_TRUE(WriteFileBytes(Installed(kAda, "Small.pdb"), std::string(2047, 'x')));
    ASSERT_TRUE(WriteFileBytes(Installed(kAda, "Data.pdb"), std::string(2048, 'x')));
    ASSERT_TRUE(CreateDirectoryA(Installed(kAda, "Folder").c_str(), nullptr));
    std::string letter = Document("letter.tdoc", 3071);
    Shortcut(kAda, "letter.lnk", letter);
    Shortcut(kAda, "letter again.lnk", letter);
    Shortcut(kAda, "gone.lnk", Document("gone.tdoc", 10));
    ASSERT_TRUE(DeleteFileA((documents_ / "gone.tdoc").c_str()));

    testkit::WindowAnswerer errors("Lodestow Error", "OK", testkit::WindowAnswerer::ThisProcess());
    Open(ada_);
    Rows expected = Sorted({{"Data.pdb", "2K"},
                            {"Folder", "1K"},
                            {"Game.PRC", "1K"},
                            {"Small.pdb", "1K"},
                            {LongPath(letter), "2K"},
                            {LongPath(letter), "2K"}});
    EXPECT_EQ(expected, ListRows());
    ASSERT_EQ(1u, errors.Count());
    EXPECT_EQ("Unable to resolve shortcut " + Installed(kAda, "gone.lnk") +
                  " - document may have moved or no longer exist.  Deleting shortcut.",
              errors.Texts()[0]);
    EXPECT_FALSE(FileExists(Installed(kAda, "gone.lnk")));
    EXPECT_TRUE(FileExists(Installed(kAda, "letter.lnk")));
}

TEST_F(MainWindow, RemoveDeletesOnlyTheQueuedEntriesAfterYes) {
    ASSERT_TRUE(WriteFileBytes(Installed(kAda, "Game.PRC"), "app"));
    ASSERT_TRUE(WriteFileBytes(Installed(kAda, "Keep.pdb"), "db"));
    std::string letter = Document("letter.tdoc", 100);
    Shortcut(kAda, "letter.lnk", letter);
    Open(ada_);

    SelectRows({"Game.PRC", LongPath(letter)});
    {
        testkit::WindowAnswerer no("Lodestow", "No", testkit::WindowAnswerer::ThisProcess());
        Click(IDC_REMOVE);
        ASSERT_EQ(1u, no.Count());
        EXPECT_EQ("You have selected to remove the following file(s).  By doing so, \nthey will not be installed "
                  "onto Ada Lovelace's handheld during the next HotSync operation. \nAre you sure you want to "
                  "remove the file(s)?\n\n" + LongPath(letter) + "\nGame.PRC\n",
                  no.Texts()[0]);
    }
    EXPECT_EQ(3u, ListRows().size());
    EXPECT_TRUE(FileExists(Installed(kAda, "Game.PRC")));

    SelectRows({"Game.PRC", LongPath(letter)});
    {
        testkit::WindowAnswerer yes("Lodestow", "Yes", testkit::WindowAnswerer::ThisProcess());
        Click(IDC_REMOVE);
        EXPECT_EQ(1u, yes.Count());
    }
    EXPECT_EQ((Rows{{"Keep.pdb", "1K"}}), ListRows());
    EXPECT_FALSE(FileExists(Installed(kAda, "Game.PRC")));
    EXPECT_FALSE(FileExists(Installed(kAda, "letter.lnk")));
    EXPECT_TRUE(FileExists(letter));

    // Nothing selected: no question at all.
    testkit::WindowAnswerer any("Lodestow", "Yes", testkit::WindowAnswerer::ThisProcess());
    SelectRows({});
    Click(IDC_REMOVE);
    Sleep(200);
    EXPECT_EQ(0u, any.Count());
}

TEST_F(MainWindow, SwitchingUsersSavesOnlyThePreferencesOfTheUserLeft) {
    CLSPrefs prefs;
    prefs.SetMode(TranslationMode::Defer);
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
    ASSERT_TRUE(DeleteFileA((adaFolder + "\\LS.prf").c_str()));

    ChooseUser(kBob.name);
    EXPECT_EQ((Rows{{"Bob.prc", "1K"}}), ListRows());
    ASSERT_TRUE(FileExists(adaFolder + "\\LS.prf"));
    CLSPrefs* saved = LoadPrefs(adaFolder.c_str());
    EXPECT_EQ(TranslationMode::Defer, saved->GetMode());
    EXPECT_EQ(8u * 1024 * 1024, saved->GetTotalMemory(0));
    delete saved;
    EXPECT_FALSE(FileExists(bobFolder + "\\LS.prf"));
    // The memory figures are those of the window's start.
    EXPECT_EQ("7168 / 8192", Text(IDC_MEMORY));

    Close(IDOK);
    char lastUser[256] = {};
    ASSERT_TRUE(ReadAppString("LastUser", lastUser));
    EXPECT_STREQ("Bob", lastUser);
}

TEST_F(MainWindow, MemoryUnavailableWithoutFigures) {
    Open(bob_);
    EXPECT_EQ("(Unavailable)", Text(IDC_MEMORY));
}

TEST_F(MainWindow, DroppedFilesAreQueuedForTheCurrentUser) {
    std::string game = Document("Game.prc", 10);
    std::string data = Document("Data.pdb", 3000);
    std::string tiles = Document("Tiles.pdb", 20);
    Open(ada_);

    SendMessageA(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDropHandle({game, data})), 0);
    EXPECT_EQ("xxxxxxxxxx", ReadFileBytes(Installed(kAda, "Game.prc")));
    EXPECT_TRUE(FileExists(Installed(kAda, "Data.pdb")));

    // A file handed over by the drop target comes as its own message.
    char* item = new char[tiles.size() + 1];
    std::strcpy(item, tiles.c_str());
    SendMessageA(window_, WM_DROPPED_ITEM, kDroppedFile, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ((Rows{{"Data.pdb", "2K"}, {"Game.prc", "1K"}, {"Tiles.pdb", "1K"}}), ListRows());
    EXPECT_FALSE(FileExists(Installed(kBob, "Game.prc")));
}

TEST_F(MainWindow, AddStartsInTheLastFolderAndQueuesEverySelectedFile) {
    Document("Game.prc", 10);
    Document("Data.pdb", 10);
    std::string folder = documents_.Path();
    ASSERT_TRUE(WriteAppString("LastInstallDir", folder.c_str()));
    Open(ada_);

    PostMessageA(window_, WM_COMMAND, MAKEWPARAM(IDC_ADD, BN_CLICKED), 0);
    HWND open = testkit::WaitForWindow("Open");
    ASSERT_NE(nullptr, open);
    // Names without a folder are taken from the folder the dialog starts in.
    constexpr int kFileNameCombo = 0x47C;
    SetDlgItemTextA(open, kFileNameCombo, "\"Game.prc\" \"Data.pdb\"");
    PostMessageA(open, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(testkit::WaitForWindowGone("Open"));

    EXPECT_TRUE(WaitUntil([&] { return ListRows().size() == 2; }));
    EXPECT_EQ((Rows{{"Data.pdb", "1K"}, {"Game.prc", "1K"}}), ListRows());
    char lastFolder[256] = {};
    ASSERT_TRUE(ReadAppString("LastInstallDir", lastFolder));
    EXPECT_EQ(LongPath(folder), LongPath(lastFolder));
}

TEST_F(MainWindow, DisabledWhileHotSyncRunsThenReadsTheListAgain) {
    Open(ada_);
    EXPECT_TRUE(ListRows().empty());
    HWND progress = CreateWindowExA(0, "STATIC", "HotSync Progress", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(nullptr, progress);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowEnabled(window_); }));

    // Installed meanwhile; shown only when the operation is over.
    ASSERT_TRUE(WriteFileBytes(Installed(kAda, "Synced.prc"), "x"));
    Sleep(1200);
    EXPECT_FALSE(IsWindowEnabled(window_));
    EXPECT_TRUE(ListRows().empty());

    DestroyWindow(progress);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(window_) != FALSE; }));
    EXPECT_EQ((Rows{{"Synced.prc", "1K"}}), ListRows());
}

TEST_F(MainWindow, ClosingDuringTheWatchersReportStillEndsTheWatcher) {
    std::string letter = Document("letter.tdoc", 10);
    Open(ada_);
    HWND progress = CreateWindowExA(0, "STATIC", "HotSync Progress", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(window_); }));
    Shortcut(kAda, "letter.lnk", letter);
    ASSERT_TRUE(DeleteFileA(letter.c_str()));
    DestroyWindow(progress);
    // The watcher's re-read now waits on its report; nobody answers it.
    ASSERT_NE(nullptr, testkit::WaitForWindow("Lodestow Error"));

    DWORD start = GetTickCount();
    Close(IDCANCEL);
    EXPECT_LT(GetTickCount() - start, 15000u);
    EXPECT_TRUE(testkit::WaitForWindowGone("Lodestow Error", 2000));
    EXPECT_FALSE(FileExists(Installed(kAda, "letter.lnk")));
}

TEST_F(MainWindow, ShortcutWhoseDocumentCannotBeOpenedStaysListed) {
    std::string letter = Document("letter.tdoc", 5000);
    Shortcut(kAda, "letter.lnk", letter);
    HANDLE held = CreateFileA(letter.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    testkit::WindowAnswerer errors("Lodestow Error", "OK", testkit::WindowAnswerer::ThisProcess());
    Open(ada_);
    EXPECT_EQ((Rows{{LongPath(letter), "1K"}}), ListRows());
    ASSERT_EQ(1u, errors.Count());
    EXPECT_EQ("Unable to open " + LongPath(letter) + " - document may have moved or no longer exist.",
              errors.Texts()[0]);
    CloseHandle(held);
    EXPECT_TRUE(FileExists(Installed(kAda, "letter.lnk")));
}

struct PositionCase {
    const char* name;
    bool minimise;
    int button;
};

TEST_F(MainWindow, PositionIsRestoredAsStoredAndSavedAtTheEnd) {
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

        SetWindowPos(window_, nullptr, 30, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        if (row.minimise) {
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
    EXPECT_NE(CB_ERR, SendMessageA(combo, CB_GETCURSEL, 0, 0));
    EXPECT_EQ("http://www.handheld-platform.example/", Text(IDC_PLATFORM_LINK));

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
    while ((tips = FindWindowExA(nullptr, tips, TOOLTIPS_CLASSA, nullptr)) && GetWindow(tips, GW_OWNER) != window_) {
    }
    ASSERT_NE(nullptr, tips);
    EXPECT_EQ(7, SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0));
    EXPECT_EQ(1000, SendMessageA(tips, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
    char tipText[256] = {};
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(Control(IDC_USER_COMBO));
    tool.lpszText = tipText;
    SendMessageA(tips, TTM_GETTEXTA, sizeof tipText, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ("Select a user for whom files will be installed.", tipText);

    // A picture of the window for people to look at.
    testkit::SaveScreenshot(window_, "main-window");
}

}  // namespace
