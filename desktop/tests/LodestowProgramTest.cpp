// The real Lodestow.exe on a simulated Palm Desktop, started the way its
// SendTo shortcut and scripts start it: files on the command line.
#include <windows.h>

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "LodestowProgramFixture.h"
#include "PalmDesktopNames.h"
#include "PrefsFile.h"
#include "Screenshot.h"
#include "ShellLink.h"
#include "SimControl.h"
#include "TempFolder.h"
#include "WindowChecks.h"
#include "WindowDriver.h"

namespace lodestow_program {
namespace {

TEST_F(LodestowProgram, QuietRunCopiesPalmFilesAndConvertsAtOnce) {
    // Mode 2 converts during the run, with no question and no link.
    SetMode(kAda, 2);
    std::string prc = Document("Game.PRC", "palm application");
    std::string doc = Document("letter.tdoc");
    // A file of the same name is already queued, so the copy has to replace it.
    ASSERT_TRUE(WriteFileBytes(Installed(kAda, "Game.PRC"), "older copy"));
    EXPECT_EQ(0u, Run("/Q \"" + prc + "\" \"" + doc + "\""));

    EXPECT_EQ("palm application", ReadFileBytes(Installed(kAda, "Game.PRC")));
    // The test converter writes the source path it was given, so this also proves that the full
    // path reached it and that progress was shown.
    EXPECT_EQ(doc + "|progress shown", ReadFileBytes(Installed(kAda, "letter.pdb")));
    EXPECT_TRUE(Marked(kAda));
    // The source is copied, not moved.
    EXPECT_TRUE(FileExists(prc));
}

TEST_F(LodestowProgram, WithoutAnInstallSubfolderNameFilesGoToTheUserFolder) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, PALM_KEY_INSTALL_CONDUIT, 0, KEY_WRITE, &key));
    // The conduit's key stays and only the value naming the subfolder goes, so the program finds
    // the key but no name in it.
    RegDeleteValueA(key, PALM_VALUE_DIRECTORY);
    RegCloseKey(key);
    // Mode 1 defers: a document is queued as a shortcut and is not converted in this run.
    SetMode(kAda, 1);
    std::string doc = Document("plan.tdoc");
    EXPECT_EQ(0u, Run("/q \"" + Document("db.pdb", "database") + "\" \"" + doc + "\""));
    // The files land directly in the user's folder, and the user is still marked.
    EXPECT_EQ("database", ReadFileBytes(root_ / kAda.folder + "\\db.pdb"));
    EXPECT_TRUE(FileExists(root_ / kAda.folder + "\\plan.lnk"));
    EXPECT_TRUE(Marked(kAda));
}

TEST_F(LodestowProgram, DeferredDocumentsBecomeLinksNamedAfterTheirBaseName) {
    SetMode(kAda, 1);
    std::string first = Document("report.tdoc");
    std::string second = Document("report.tfail");
    // Both names lose their extension and become "report.lnk", so the second link takes the place
    // of the first.
    EXPECT_EQ(0u, Run("/q \"" + first + "\" \"" + second + "\""));

    ShellLinkInfo info{};
    ASSERT_TRUE(SUCCEEDED(ResolveShortcut(Installed(kAda, "report.lnk").c_str(), &info)));
    // A shortcut may hold the path in short form, so it is expanded before the comparison.
    EXPECT_EQ(second, LongPath(info.path));
    EXPECT_FALSE(FileExists(Installed(kAda, "report.pdb")));
    EXPECT_TRUE(Marked(kAda));
}

TEST_F(LodestowProgram, AskModeFollowsTheAnswer) {
    // A null queued means no file is looked for, and a null pluginError means that no such box may
    // appear.
    struct Case {
        const char* name;
        const char* document;
        const char* answer;
        const char* queued;
        bool marked;
        const char* pluginError;
    } cases[] = {
        {"yes defers", "notes.tdoc", "Yes", "notes.lnk", true, nullptr},
        {"no converts", "notes.tdoc", "No", "notes.pdb", true, nullptr},
        {"no with a failing conversion", "bad.tfail", "No", nullptr, false, "Test converter refused bad.tfail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the row before left behind: the last row expects no mark after two rows that
        // set one. No mode is stored, so the program asks.
        SetUpDesktop({kAda});
        std::string doc = Document(c.document);
        // The answerers must exist before Run, which blocks until the program ends; with nobody to
        // press the button it would wait for its time limit.
        testkit::WindowAnswerer question("Lodestow Question", c.answer);
        testkit::WindowAnswerer pluginError("Lodestow Plugin Error", "OK");
        // The exit code is 0 even when the conversion fails; only the box and the missing mark
        // tell.
        EXPECT_EQ(0u, Run("/q \"" + doc + "\""));

        // An ASSERT, because the next line reads the first text.
        ASSERT_EQ(1u, question.Count());
        EXPECT_EQ("Would you like " + doc + " translated to PalmOS format each time you HotSync?",
                  question.Texts().at(0));
        if (c.queued) {
            EXPECT_TRUE(FileExists(Installed(kAda, c.queued)));
        }
        // A deferred link counts as queued work just as a converted file does; a refused
        // conversion does not.
        EXPECT_EQ(c.marked, Marked(kAda));
        if (c.pluginError) {
            ASSERT_EQ(1u, pluginError.Count());
            EXPECT_EQ(c.pluginError, pluginError.Texts().at(0));
        } else {
            EXPECT_EQ(0u, pluginError.Count());
        }
    }
}

TEST_F(LodestowProgram, UnknownStoredModeQueuesNothingSilently) {
    // A number other than the modes 1 and 2 used above, and one that must not fall back to asking.
    SetMode(kAda, 3);
    // Here the answerer is a guard: an unwanted question would be answered and counted instead of
    // holding up the run.
    testkit::WindowAnswerer anyBox("Lodestow Question", "Yes");
    EXPECT_EQ(0u, Run("/q \"" + Document("memo.tdoc") + "\""));
    EXPECT_EQ(0u, anyBox.Count());
    EXPECT_FALSE(FileExists(Installed(kAda, "memo.lnk")));
    EXPECT_FALSE(FileExists(Installed(kAda, "memo.pdb")));
    EXPECT_FALSE(Marked(kAda));
}

TEST_F(LodestowProgram, EachFileReportsItsOwnProblem) {
    SetMode(kAda, 2);
    std::string unknown = Document("picture.xyz");
    std::string noConvert = Document("sheet.tnoc");
    // Never written, so the copy fails with Windows error 2, file not found, which the message
    // shows in brackets.
    std::string missing = LongPath(documents_ / "gone.pdb");
    std::string good = Document("fine.tdoc");

    testkit::WindowAnswerer errors("Lodestow Error", "OK");
    // The good file comes last, to show that three failures before it do not stop the run.
    EXPECT_EQ(0u, Run("/q \"" + unknown + "\" \"" + noConvert + "\" \"" + missing + "\" \"" + good + "\""));
    std::vector<std::string> expected = {
        "No plugin was found which can convert files with extension \".xyz\" for file " + unknown + "!",
        "Plugin has no conversion function!",
        "Unable to copy file gone.pdb to Ada Lovelace's download directory (2).",
    };
    // One box for each bad file, in command-line order.
    EXPECT_EQ(expected, errors.Texts());
    EXPECT_TRUE(FileExists(Installed(kAda, "fine.pdb")));
}

TEST_F(LodestowProgram, LibraryOnTheCommandLineIsInstalledAsPlugin) {
    // The capital extension checks that a library is recognised without regard to case.
    std::string library = documents_ / "Extra.DLL";
    ASSERT_TRUE(CopyFileA(palmsim::BinPath("testnoconvert.dll").c_str(), library.c_str(), FALSE));
    // CopyFile carries attributes along, so the installed plug-in would be read-only too unless
    // the program clears that. A read-only file could not be replaced or deleted later.
    SetFileAttributesA(library.c_str(), FILE_ATTRIBUTE_READONLY);
    testkit::WindowAnswerer box("Lodestow", "OK");
    EXPECT_EQ(0u, Run("/q \"" + library + "\""));
    ASSERT_EQ(1u, box.Count());
    EXPECT_EQ("The Lodestow plugin Extra.DLL was succesfully installed!", box.Texts().at(0));
    std::string installed = program_ / "lsplugins\\Extra.DLL";
    EXPECT_TRUE(FileExists(installed));
    EXPECT_FALSE(GetFileAttributesA(installed.c_str()) & FILE_ATTRIBUTE_READONLY);
    // Installing a plug-in queues nothing for the handheld, so no user is marked.
    EXPECT_FALSE(Marked(kAda));
    // Windows will not delete a read-only file, and the temporary folder has to be emptied.
    SetFileAttributesA(library.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(LodestowProgram, UserSwitchChoosesAmongSeveralUsers) {
    SetUpDesktop({kAda, kBob});
    // Only Bob gets a mode, so the immediate conversion also shows that his preferences were read
    // and not Ada's.
    SetMode(kBob, 2);
    std::string doc = Document("list.tdoc");
    // Both the switch and the name differ in case from the stored forms and must still match.
    EXPECT_EQ(0u, Run("/q /U bob \"" + doc + "\""));
    EXPECT_TRUE(FileExists(Installed(kBob, "list.pdb")));
    EXPECT_TRUE(Marked(kBob));
    EXPECT_FALSE(Marked(kAda));

    testkit::WindowAnswerer error("Lodestow Error", "OK");
    std::string prc = Document("tool.prc");
    // The file stands before the unknown user and must be dropped all the same, not given to
    // whoever was selected before.
    EXPECT_EQ(0u, Run("\"" + prc + "\" /u Eve /q"));
    ASSERT_EQ(1u, error.Count());
    EXPECT_EQ("Unable to locate user Eve", error.Texts().at(0));
    EXPECT_FALSE(FileExists(Installed(kAda, "tool.prc")));
    EXPECT_FALSE(FileExists(Installed(kBob, "tool.prc")));
}

TEST_F(LodestowProgram, SecondInstanceEndsAtOnce) {
    // Holding this named mutex makes the test look like a running first instance.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "PreventSecondInstanceOfLodestow");
    ASSERT_NE(nullptr, mutex);
    std::string prc = Document("app.prc");
    EXPECT_EQ(0u, Run("/q \"" + prc + "\""));
    // The mutex disappears with its last handle, so the next run counts as the first.
    CloseHandle(mutex);
    EXPECT_FALSE(FileExists(Installed(kAda, "app.prc")));

    // Both runs end with 0, so only the copied file tells them apart.
    EXPECT_EQ(0u, Run("/q \"" + prc + "\""));
    EXPECT_TRUE(FileExists(Installed(kAda, "app.prc")));
}

// A window titled "Lodestow" on a thread of its own, which counts the
// WM_CLOSE messages it receives.
class OldMainWindow {
public:
    // Returns only once the window exists; otherwise the program could start and look for it too
    // early.
    OldMainWindow() {
        thread_ = CreateThread(nullptr, 0, &OldMainWindow::Run, this, 0, nullptr);
        while (!ready_) {
            Sleep(10);
        }
    }
    ~OldMainWindow() {
        // Ends the loop through the window if it is still open. Once WM_CLOSE has destroyed it
        // this post fails, and the one to the thread does the work.
        PostMessageA(window_, WM_QUIT, 0, 0);
        PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        // The thread uses this object's members, so it must be gone before they are destroyed.
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
    }
    int closes() const { return closes_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_CLOSE) {
            auto* self = reinterpret_cast<OldMainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
            ++self->closes_;
            // Destroying the window does not end the thread, since no quit message is posted here;
            // that is left to the destructor.
            DestroyWindow(window);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    static DWORD WINAPI Run(void* argument) {
        auto* self = static_cast<OldMainWindow*>(argument);
        self->threadId_ = GetCurrentThreadId();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &OldMainWindow::Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "OldLodestowMain";
        RegisterClassA(&windowClass);
        self->window_ = CreateWindowA("OldLodestowMain", "Lodestow", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                      windowClass.hInstance, nullptr);
        // The window procedure finds its object through this pointer, so it is stored before
        // ready_ lets the constructor return.
        SetWindowLongPtrA(self->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->ready_ = true;
        MSG message;
        // GetMessage gives 0 for WM_QUIT and -1 for an error; both end the loop.
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            DispatchMessageA(&message);
        }
        return 0;
    }

    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
    // Set last by the thread, after threadId_ and window_, so the constructor's thread sees both
    // once it reads true. The counter is atomic because the test reads it while the thread still
    // runs.
    std::atomic<bool> ready_{false};
    std::atomic<int> closes_{0};
};

TEST_F(LodestowProgram, OpenLodestowWindowIsClosed) {
    OldMainWindow old;
    EXPECT_EQ(0u, Run("/q"));
    // Exactly one: the program asks the window to close and does not repeat the request.
    EXPECT_EQ(1, old.closes());
}

TEST_F(LodestowProgram, RegistrationRepairTellsTheUserAndRestartsHotSync) {
    // conduitFile says whether gannet.dll lies beside the program; conduit and tool are the
    // registrations found at the start. Without that file a foreign conduit is left alone, as the
    // second and fourth rows show.
    struct Case {
        const char* name;
        bool conduitFile;
        const char* conduit;
        const char* tool;
        std::vector<std::string> boxes;
        bool restart;
    } cases[] = {
        {"both in order, in any folder and case", true, "D:\\Other\\GANNET.DLL", "D:\\x\\lodestow.EXE", {}, false},
        {"conduit file missing here", false, "C:\\Palm\\inscn20.dll", "C:\\Palm\\Lodestow.exe", {}, false},
        {"conduit", true, "C:\\Palm\\inscn20.dll", "C:\\Palm\\Lodestow.exe",
         {"My registry entries were corrupted and have been fixed.  HotSync Manager will now be restarted."}, true},
        {"tool", false, "C:\\Palm\\inscn20.dll", "C:\\Palm\\InstApp.exe",
         {"My registry entries were corrupted and have been fixed.  If you use the Palm Desktop applcation you may need to restart it."},
         false},
        {"both",
         true,
         "C:\\Palm\\inscn20.dll",
         "C:\\Palm\\InstApp.exe",
         {"My registry entries were corrupted and have been fixed.  HotSync Manager will now be restarted.",
          "My registry entries were corrupted and have been fixed.  If you use the Palm Desktop applcation you may need to restart it."},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpDesktop({kAda}, c.conduit, c.tool);
        std::string conduitFile = program_ / "gannet.dll";
        // All rows share the program folder, so a conduit file from an earlier row has to go
        // first.
        DeleteFileA(conduitFile.c_str());
        if (c.conduitFile) {
            ASSERT_TRUE(WriteFileBytes(conduitFile, "conduit"));
        }
        testkit::WindowAnswerer boxes("Auto-Repair", "OK");
        EXPECT_EQ(0u, Run("/q"));
        EXPECT_EQ(c.boxes, boxes.Texts());

        // Only a repaired conduit restarts HotSync Manager; for the tool the user is just told.
        EXPECT_EQ(c.restart, Restarted());

        // Path() ends in a backslash, which is cut off because the names below bring their own.
        std::string programFolder = program_.Path().substr(0, program_.Path().size() - 1);
        std::string conduit = *palmsim::ReadRegistryString(PALM_KEY_INSTALL_CONDUIT, PALM_VALUE_MODULE);
        std::string tool = *palmsim::ReadRegistryString(PALM_KEY_INSTALL_TOOL, PALM_VALUE_MODULE);
        // A restart goes with a repaired conduit, so it decides which path to expect; otherwise
        // the old text must be unchanged to the letter.
        EXPECT_EQ(c.restart ? programFolder + "\\gannet.dll" : std::string(c.conduit), conduit);
        // Works out from the boxes whether the tool was repaired: two boxes mean both were, and
        // one box without a restart means the tool alone. The "conduit" row has one box and a
        // restart, which gives false.
        bool toolChanged = c.boxes.size() == 2 || (!c.restart && c.boxes.size() == 1);
        EXPECT_EQ(toolChanged ? programFolder + "\\Lodestow.exe" : std::string(c.tool), tool);

        // Once repaired, the next start says nothing.
        testkit::WindowAnswerer again("Auto-Repair", "OK");
        EXPECT_EQ(0u, Run("/q"));
        EXPECT_EQ(0u, again.Count());
    }
}

// Both registrations name files of the current folder, not of the
// program's own: started from a command prompt elsewhere, the conduit is
// registered only when that folder holds one.
TEST_F(LodestowProgram, RepairFromAnotherFolderNamesThatFolder) {
    struct Case {
        const char* name;
        bool conduitThere;
        size_t boxes;
    } cases[] = {
        {"no conduit there", false, 1},
        {"conduit there", true, 2},
    };
    // The program's own folder has the conduit in both rows, so the differing results can only
    // come from the current folder.
    ASSERT_TRUE(WriteFileBytes(program_ / "gannet.dll", "conduit"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so the first one really has no conduit.
        testkit::TempFolder elsewhere;
        if (c.conduitThere) {
            ASSERT_TRUE(WriteFileBytes(elsewhere / "gannet.dll", "conduit"));
        }
        SetUpDesktop({kAda}, "C:\\Palm\\inscn20.dll", "C:\\Palm\\InstApp.exe");
        testkit::WindowAnswerer boxes("Auto-Repair", "OK");
        EXPECT_EQ(0u, Finish(Start("/q", elsewhere.Path())));
        EXPECT_EQ(c.boxes, boxes.Count());

        std::string folder = elsewhere.Path().substr(0, elsewhere.Path().size() - 1);
        EXPECT_EQ(c.conduitThere ? folder + "\\gannet.dll" : std::string("C:\\Palm\\inscn20.dll"),
                  *palmsim::ReadRegistryString(PALM_KEY_INSTALL_CONDUIT, PALM_VALUE_MODULE));
        // The tool is named in that folder in both rows, though neither puts Lodestow.exe there:
        // only the conduit depends on a file being present.
        EXPECT_EQ(folder + "\\Lodestow.exe", *palmsim::ReadRegistryString(PALM_KEY_INSTALL_TOOL, PALM_VALUE_MODULE));
        EXPECT_EQ(c.conduitThere, Restarted());
    }
}

TEST_F(LodestowProgram, HotSyncManagerRestartsOnlyAfterTheFirstBoxIsClosed) {
    SetUpDesktop({kAda}, "C:\\Palm\\inscn20.dll", "C:\\Palm\\InstApp.exe");
    ASSERT_TRUE(WriteFileBytes(program_ / "gannet.dll", "conduit"));
    // Start instead of Run, because the test has to act while the program is waiting at its boxes.
    HANDLE process = Start("/q");
    HWND first = testkit::WaitForWindow("Auto-Repair");
    ASSERT_NE(nullptr, first);
    EXPECT_NE(std::string::npos, testkit::StaticTexts(first).find("HotSync Manager will now be restarted."));
    // Gives a restart that comes too early time to reach the trace; checked at once, it could be
    // missed.
    Sleep(300);
    EXPECT_FALSE(Restarted());
    EXPECT_TRUE(testkit::PressButton(first, "OK"));

    HWND second = nullptr;
    // Both boxes have the same title and the first may still be closing, so the second is known by
    // its text. 200 tries of 50 ms allow about ten seconds.
    for (int i = 0; i < 200 && !second; ++i) {
        HWND window = FindWindowA(nullptr, "Auto-Repair");
        if (window && testkit::StaticTexts(window).find("Palm Desktop applcation") != std::string::npos) {
            second = window;
        }
        Sleep(50);
    }
    ASSERT_NE(nullptr, second);
    // The second box is still open here, so the restart falls between the two boxes.
    EXPECT_TRUE(Restarted());
    EXPECT_TRUE(testkit::PressButton(second, "OK"));
    EXPECT_EQ(0u, Finish(process));
}

// Without files and users to choose from, the window opens on the user
// used last and remembers the one it ends on.
TEST_F(LodestowProgram, MainWindowOpensOnTheLastUser) {
    SetUpDesktop({kAda, kBob});
    ASSERT_TRUE(WriteFileBytes(Installed(kBob, "Bob.prc"), "b"));
    // The size 3 leaves the NUL out of the count. Bob is second in the list, so opening on him
    // cannot be mere chance.
    ASSERT_EQ(ERROR_SUCCESS, SHSetValueA(HKEY_CURRENT_USER, "Software\\Lodestow", "LastUser", REG_SZ, "Bob", 3));
    // With no "/q" and no files the main window opens and stays, so the test closes it itself.
    HANDLE process = Start("");
    HWND window = testkit::WaitForWindow("Lodestow");
    ASSERT_NE(nullptr, window);
    EXPECT_EQ("Bob", testkit::WindowText(GetDlgItem(window, 1003)));
    EXPECT_TRUE(testkit::PressButton(window, "Done"));
    EXPECT_EQ(0u, Finish(process));
    // Read only after the process has ended, so that anything saved on the way out is there.
    char lastUser[256] = {};
    DWORD size = sizeof lastUser;
    EXPECT_EQ(ERROR_SUCCESS,
              SHGetValueA(HKEY_CURRENT_USER, "Software\\Lodestow", "LastUser", nullptr, lastUser, &size));
    EXPECT_STREQ("Bob", lastUser);
    DWORD x = 0;
    size = sizeof x;
    // Only the presence of the value is checked, not its number.
    EXPECT_EQ(ERROR_SUCCESS, SHGetValueA(HKEY_CURRENT_USER, "Software\\Lodestow", "X", nullptr, &x, &size));
}

// Each search goes on after the window found before, until none is left. Hidden windows with the
// same title are passed over but not counted.
int WindowsTitled(const char* title) {
    int count = 0;
    for (HWND window = FindWindowExA(nullptr, nullptr, nullptr, title); window;
         window = FindWindowExA(nullptr, window, nullptr, title)) {
        count += IsWindowVisible(window) ? 1 : 0;
    }
    return count;
}

// Tried with the mouse as a person would, on three users: under the open
// Preferences the main window takes no click (switching the user there
// once freed what the dialog writes to); OK saves the choice for the user
// shown; a second click on Plugins while the manager is open opens none.
TEST_F(LodestowProgram, TriedWithTheMouseOnThreeUsers) {
    const SimUser cedar{"Cedar", 30, "Cedar"};
    SetUpDesktop({kAda, kBob, cedar});
    HANDLE process = Start("");
    HWND window = testkit::WaitForWindow("Lodestow");
    ASSERT_NE(nullptr, window);
    HWND combo = GetDlgItem(window, 1003);
    HWND pluginsButton = GetDlgItem(window, 1008);
    // SetUp removed the stored settings, so there is no last user and the first one is shown.
    EXPECT_EQ("Ada Lovelace", testkit::WindowText(combo));

    // Posted, not sent: sending would block the test until the Preferences dialog is closed again.
    PostMessageA(window, WM_SYSCOMMAND, 64, 0);
    HWND prefs = testkit::WaitForWindow("Lodestow Preferences");
    ASSERT_NE(nullptr, prefs);
    MouseClick(combo);
    // The list did not drop down, so the click never reached the combo box.
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    MouseClick(pluginsButton);
    EXPECT_EQ(0, WindowsTitled("Lodestow - Plugins"));
    testkit::SaveScreenshot(GetDesktopWindow(), "program-preferences-open");
    // Entries count from 0, so this is the third; it must come back below as Immediate.
    testkit::PickComboEntry(prefs, 1025, 2);
    MouseClick(GetDlgItem(prefs, IDOK));
    EXPECT_TRUE(testkit::WaitForWindowGone("Lodestow Preferences"));
    // LoadPrefs hands over ownership. Reading from Ada's folder shows that the choice was stored
    // for the user on display.
    std::unique_ptr<CLSPrefs> saved(LoadPrefs((root_ / kAda.folder).c_str()));
    ASSERT_NE(nullptr, saved);
    EXPECT_EQ(TranslationMode::Immediate, saved->GetMode());
    EXPECT_EQ("Ada Lovelace", testkit::WindowText(combo));

    MouseClick(pluginsButton);
    HWND plugins = testkit::WaitForWindow("Lodestow - Plugins");
    ASSERT_NE(nullptr, plugins);
    // Out of the way of the main window's button, as a person would drag it.
    SetWindowPos(plugins, nullptr, 700, 560, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Unlike Preferences, the manager leaves the main window usable, so this click does reach the
    // button.
    MouseClick(pluginsButton);
    // One window still, so the second click has not opened another.
    EXPECT_EQ(1, WindowsTitled("Lodestow - Plugins"));
    testkit::SaveScreenshot(GetDesktopWindow(), "program-plugins-open");
    EXPECT_TRUE(testkit::PressButton(plugins, "Done"));
    EXPECT_TRUE(testkit::WaitForWindowGone("Lodestow - Plugins"));
    // The manager is closed and gone before the main window, so the program ends with nothing left
    // open.
    EXPECT_TRUE(testkit::PressButton(window, "Done"));
    EXPECT_EQ(0u, Finish(process));
}

}  // namespace
}  // namespace lodestow_program
