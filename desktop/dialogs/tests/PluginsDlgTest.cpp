// The plug-in manager on real plug-ins of the tests' own.
#include "DialogFixture.h"
#include "DialogResources.h"
#include "DropHandle.h"
#include "PluginHost.h"
#include "PluginsDlg.h"
#include "SimControl.h"
#include "WindowDriver.h"

#include <commctrl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>

namespace dialogtest {
namespace {

using testkit::FileExists;

// A list row as the tests compare it. The first three fields are the visible columns; module is
// found through the row's item data, so equality also proves that the row points to the right
// plug-in.
struct Row {
    std::string name, version, converts, module;
    bool operator==(const Row& other) const {
        return name == other.name && version == other.version && converts == other.converts && module == other.module;
    }
};

// Lets a failed comparison print readable rows. It must stay in the namespace of Row for
// googletest to find it.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "{" << row.name << " | " << row.version << " | " << row.converts << " | " << row.module << "}";
}

// The list writes straight into this buffer, which works because the dialog runs in the same
// process. Text beyond 255 characters is cut off.
std::string Cell(HWND list, int row, int column) {
    char text[256] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

// The rows as shown, each with the file of the plug-in its item data names.
std::vector<Row> Rows(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_PLUGINS_LIST);
    std::vector<Row> rows;
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LVITEMA item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        // Remains when the item data lies outside the plug-in list, so a wrong index shows up as a
        // failed comparison and not as a read past the vector.
        std::string module = "?";
        const PluginList* plugins = GetPluginList();
        if (plugins && item.lParam >= 0 && static_cast<size_t>(item.lParam) < plugins->size()) {
            char path[MAX_PATH] = {};
            // The item data indexes the plug-in list, not the rows, whose order and number differ
            // from it. The module handle found there leads to the file name.
            GetModuleFileNameA((*plugins)[item.lParam], path, sizeof path);
            module = PathFindFileNameA(path);
        }
        rows.push_back({Cell(list, i, 0), Cell(list, i, 1), Cell(list, i, 2), module});
    }
    return rows;
}

// Needs the version as well, because two of the test plug-ins share the name "Alpha Lister".
void SelectRow(HWND dialog, const std::string& name, const std::string& version) {
    HWND list = GetDlgItem(dialog, IDC_PLUGINS_LIST);
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (Cell(list, i, 0) == name && Cell(list, i, 1) == version) {
            LVITEMA item{};
            // stateMask names the bits to be changed; without it the list would ignore state.
            item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            item.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageA(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&item));
            return;
        }
    }
    // Reports the missing row but does not stop the caller's actions.
    ADD_FAILURE() << "no row " << name << " " << version;
}

// What the test plug-ins report about themselves. The first two differ just in version and module,
// which makes a mix-up of rows and plug-ins visible. In the third column each extension is
// followed by a blank.
const Row kAlpha{"Alpha Lister", "1.0", ".lst .LOG ", "listplugin_alpha.dll"};
const Row kBeta{"Alpha Lister", "9.9", ".lst .LOG ", "listplugin_beta.dll"};
const Row kTest{"Test Converter", "", "", "testconverter.dll"};
const Row kZip{"Zip Test", "2.5", ".zip .jar ", "zipplugin.dll"};

class PluginsDialog : public DialogTest {
protected:
    void SetUp() override {
        // The base clears the plug-in folder first; in the other order it would remove the
        // plug-ins just copied.
        DialogTest::SetUp();
        // The unnamed plug-in is loaded but not listed.
        SetUpPlugins(
            {"zipplugin.dll", "testnoconvert.dll", "listplugin_beta.dll", "testconverter.dll", "listplugin_alpha.dll"});
    }

    // Runs the dialog; the actions see it after its first refresh.
    void Run(const std::function<void(HWND)>& actions) {
        CLSPluginsDlg dialog;
        // DoModal blocks until the dialog ends, so the actions run beside it from a second thread,
        // and DriveDialog finds the window by its title.
        DriveDialog("Lodestow - Plugins", actions, [&] { dialog.DoModal(); });
    }
};

// Five plug-ins are loaded but four rows are expected, so a row number taken for a plug-in index
// can point to the wrong module. The rows are collected while the dialog is open and compared
// afterwards.
TEST_F(PluginsDialog, ListsNamedPluginsSortedWithTheirOwnIndex) {
    std::vector<Row> rows;
    std::vector<std::string> columns;
    Run([&](HWND dialog) {
        rows = Rows(dialog);
        HWND list = GetDlgItem(dialog, IDC_PLUGINS_LIST);
        for (int i = 0; i < 3; ++i) {
            char text[64] = {};
            LVCOLUMNA column{};
            column.mask = LVCF_TEXT;
            column.pszText = text;
            column.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
            columns.push_back(text);
        }
        SaveScreenshot(dialog, "plugins");
    });
    EXPECT_EQ((std::vector<std::string>{"Plugin Name", "Version", "Converts"}), columns);
    ASSERT_EQ(4u, rows.size());
    // The two plug-ins of one name in either order, each with its own data.
    EXPECT_TRUE((rows[0] == kAlpha && rows[1] == kBeta) || (rows[0] == kBeta && rows[1] == kAlpha))
        << rows[0] << rows[1];
    EXPECT_EQ(kTest, rows[2]);
    EXPECT_EQ(kZip, rows[3]);
    ASSERT_NE(nullptr, GetPluginList());
    // Shows that the unnamed plug-in really is loaded, so its missing row comes from the dialog's
    // choice and not from a failed load.
    EXPECT_EQ(5u, GetPluginList()->size());
}

TEST_F(PluginsDialog, ConfigureActsOnTheSelectedPlugin) {
    struct Case {
        const char* name;
        Row select;  // empty name: no selection
        const char* title;
        const char* text;
    } cases[] = {
        {"no selection", {}, "Lodestow Message", "You need to select a plugin first!"},
        {"configurable", kZip, "Zip Test Setup", "configured"},
        {"not configurable", kTest, "Lodestow Message", "This plugin is not configurable."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up before the dialog runs, because the box is modal and holds up the manager until
        // somebody answers it.
        testkit::WindowAnswerer box(c.title, "OK", testkit::WindowAnswerer::ThisProcess());
        Run([&](HWND dialog) {
            if (!c.select.name.empty()) {
                SelectRow(dialog, c.select.name, c.select.version);
            }
            Click(dialog, IDC_PLUGINS_CONFIGURE);
        });
        // Stops the test unless there was exactly one box, which also guards the at(0) below.
        ASSERT_EQ(1u, box.Count());
        EXPECT_NE(std::string::npos, box.Texts().at(0).find(c.text)) << box.Texts().at(0);
    }
}

TEST_F(PluginsDialog, RemoveDeletesTheSelectedModuleOnlyOnYes) {
    // Selects the second "Alpha Lister", asks for its removal and answers.
    auto removeBeta = [&](const char* answer, std::vector<std::string>& questions) {
        testkit::WindowAnswerer box("Lodestow Confirmation", answer, testkit::WindowAnswerer::ThisProcess());
        std::vector<Row> rows;
        Run([&](HWND dialog) {
            SelectRow(dialog, "Alpha Lister", "9.9");
            Click(dialog, IDC_PLUGINS_REMOVE);
            // Read while the dialog is still open, so after "Yes" this is the list as filled again
            // following the removal.
            rows = Rows(dialog);
        });
        questions = box.Texts();
        return rows;
    };
    std::vector<std::string> questions;
    // "No" is tried first because "Yes" deletes the file. The same selection can then be used
    // again for the second run.
    EXPECT_EQ(4u, removeBeta("No", questions).size());
    EXPECT_EQ((std::vector<std::string>{"Are you sure you want to permanently remove the Alpha Lister plugin?"}),
              questions);
    EXPECT_TRUE(FileExists(PluginFolder() + "listplugin_beta.dll"));

    EXPECT_EQ((std::vector<Row>{kAlpha, kTest, kZip}), removeBeta("Yes", questions));
    EXPECT_EQ(1u, questions.size());
    EXPECT_FALSE(FileExists(PluginFolder() + "listplugin_beta.dll"));
    // The plug-in of the same name must survive: a removal that went by name instead of by the
    // selected row could delete this one.
    EXPECT_TRUE(FileExists(PluginFolder() + "listplugin_alpha.dll"));

    // Without a selection nothing is asked.
    testkit::WindowAnswerer none("Lodestow Confirmation", "Yes", testkit::WindowAnswerer::ThisProcess());
    Run([&](HWND dialog) { Click(dialog, IDC_PLUGINS_REMOVE); });
    // The test opens the manager a third time and clicks with no row selected; even with "Yes"
    // waiting, no question may appear.
    EXPECT_EQ(0u, none.Count());
}

TEST_F(PluginsDialog, DroppedAndAddedLibrariesAreInstalledAndListed) {
    // Starts with an empty plug-in folder, and the libraries are copied to another folder, so a
    // listed row can only come from an installation.
    SetUpPlugins({});
    std::string zip = documents_ / "zipplugin.dll";
    std::string lister = documents_ / "listplugin_alpha.dll";
    std::string text = documents_ / "notes.txt";
    ASSERT_TRUE(CopyFileA(palmsim::BinPath("zipplugin.dll").c_str(), zip.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(palmsim::BinPath("listplugin_alpha.dll").c_str(), lister.c_str(), FALSE));
    ASSERT_TRUE(testkit::WriteFileBytes(text, "not a plug-in"));

    // Successes and errors carry different titles, so two answerers sort the messages while
    // closing the boxes that would otherwise block the dialog.
    testkit::WindowAnswerer installed("Lodestow", "OK", testkit::WindowAnswerer::ThisProcess());
    testkit::WindowAnswerer refused("Lodestow Error", "OK", testkit::WindowAnswerer::ThisProcess());
    std::vector<Row> afterDrop, afterAdd;
    Run([&](HWND dialog) {
        // SendMessage returns only when the drop has been handled, boxes included, so the rows can
        // be read at once on the next line.
        SendMessageA(dialog, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDropHandle({zip, text})), 0);
        afterDrop = Rows(dialog);
        // The Add button's file dialog, answered with a typed name.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PLUGINS_ADD, BN_CLICKED), 0);
        HWND open = testkit::WaitForWindow("Open");
        // A failed ASSERT leaves just this lambda. The checks after Run are still made and then
        // find afterAdd empty.
        ASSERT_NE(nullptr, open);
        SaveScreenshot(open, "plugins-add");
        SetDlgItemTextA(open, 1148, lister.c_str());
        SendMessageA(open, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(testkit::WaitForWindowGone("Open"));
        // The file window is gone before the library has been installed and the list filled again,
        // so the rows are polled for up to 100 x 50 ms = 5 seconds.
        for (int i = 0; i < 100 && Rows(dialog).size() < 2; ++i) {
            Sleep(50);
        }
        afterAdd = Rows(dialog);
    });
    EXPECT_EQ((std::vector<Row>{kZip}), afterDrop);
    EXPECT_EQ((std::vector<Row>{kAlpha, kZip}), afterAdd);
    EXPECT_EQ((std::vector<std::string>{"The Lodestow plugin zipplugin.dll was succesfully installed!",
                                        "The Lodestow plugin listplugin_alpha.dll was succesfully installed!"}),
              installed.Texts());
    // Not a plug-in, and there is no handheld user here to queue it for.
    EXPECT_EQ((std::vector<std::string>{"Please select a user before adding files."}), refused.Texts());
    EXPECT_FALSE(FileExists(PluginFolder() + "notes.txt"));
}

// The plug-in's settings window and the manager's own questions are modal
// to the manager: while one is open nothing in the manager can be clicked,
// so Remove cannot unload a plug-in whose window is still showing.
TEST_F(PluginsDialog, ManagerIsDisabledWhileAPluginWindowOrQuestionIsOpen) {
    struct Case {
        const char* name;
        int button;
        const char* title;
        const char* answer;
    } cases[] = {
        {"plug-in settings", IDC_PLUGINS_CONFIGURE, "Zip Test Setup", "OK"},
        {"removal question", IDC_PLUGINS_REMOVE, "Lodestow Confirmation", "No"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags start with the value the test does not expect, so actions that end early make
        // it fail.
        bool enabledMeanwhile = true;
        bool enabledAfter = false;
        Run([&](HWND dialog) {
            SelectRow(dialog, "Zip Test", "2.5");
            // Posted, not sent: the button's handler waits in a modal window which this same
            // thread must answer, so a sent message would never return.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, c.button)));
            HWND window = testkit::WaitForWindow(c.title);
            ASSERT_NE(nullptr, window);
            enabledMeanwhile = IsWindowEnabled(dialog) != FALSE;
            testkit::PressButton(window, c.answer);
            ASSERT_TRUE(testkit::WaitForWindowGone(c.title));
            // The manager may still be disabled for a moment when the window has gone, so it gets
            // up to 50 x 20 ms = 1 second.
            for (int i = 0; i < 50 && !IsWindowEnabled(dialog); ++i) {
                Sleep(20);
            }
            enabledAfter = IsWindowEnabled(dialog) != FALSE;
        });
        EXPECT_FALSE(enabledMeanwhile);
        EXPECT_TRUE(enabledAfter);
        // Holds for both cases: opening the settings or answering "No" must leave the plug-in's
        // file in place.
        EXPECT_TRUE(FileExists(PluginFolder() + "zipplugin.dll"));
    }
}

}  // namespace
}  // namespace dialogtest
