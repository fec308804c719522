// cormorant's configuration dialog, run through the Configure export under
// the display server: it shows the stored format, stores what is typed on
// OK and nothing on Cancel.
#include <gtest/gtest.h>

#include "DialogDriver.h"
#include "OfficePluginUnderTest.h"
#include "Screenshot.h"
#include "TempFolder.h"

namespace officetest {
namespace {

// Has to equal the combo box's control id in the plug-in's dialog.
constexpr int kFormatCombo = 1001;
constexpr char kTitle[] = "Word Plugin Configuration";

class WordConfigDialog : public testing::Test {
protected:
    std::string Options() const { return testkit::ReadFileBytes(plugin_.folder() + "word.opt"); }
    void StoreOptions(const std::string& bytes) {
        ASSERT_TRUE(testkit::WriteFileBytes(plugin_.folder() + "word.opt", bytes));
    }
    // Configure is called inside the second lambda, so DriveDialog decides when the export runs
    // relative to the actions on its window.
    void Configure(const std::function<void(HWND)>& actions) {
        testkit::DriveDialog(kTitle, actions, [&] { plugin_.Get<ConfigureFn>("Configure")(); });
    }
    static std::string ComboEditText(HWND dialog) {
        char text[64] = "";
        GetDlgItemTextA(dialog, kFormatCombo, text, sizeof text);
        return text;
    }

    // Declared before plugin_, whose constructor needs it; members are destroyed in reverse, so
    // the DLL is unloaded before temp_ goes.
    testkit::TempFolder temp_;
    OfficePluginUnderTest plugin_{temp_, "cormorant.dll"};
};

// Covers a missing file and both states of the first byte: with 1 the stored 8 shows as HTML, with
// 0 the same 8 is ignored and Text appears. The explicit length 2 matters, since a plain
// "\x00\x08" literal would become an empty string and count as no file.
TEST_F(WordConfigDialog, OpensOnTheStoredFormat) {
    ASSERT_TRUE(plugin_.module());
    struct Row {
        const char* label;
        std::string stored;  // empty: no file
        const char* shown;
    } rows[] = {
        {"no file", "", "Text"},
        {"HTML", std::string("\x01\x08", 2), "HTML"},
        {"HTML not marked valid", std::string("\x00\x08", 2), "Text"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Removes the previous row's file, so "no file" holds whatever the order of rows.
        DeleteFileA((plugin_.folder() + "word.opt").c_str());
        if (!row.stored.empty()) StoreOptions(row.stored);
        Configure([&](HWND dialog) {
            EXPECT_EQ(testkit::ComboText(dialog, kFormatCombo), row.shown);
            EXPECT_EQ(SendDlgItemMessageA(dialog, kFormatCombo, CB_GETCOUNT, 0, 0), 2);
            if (std::string(row.shown) == "HTML") testkit::SaveScreenshot(dialog, "cormorant-config");
        });
    }
}

// Typed text is matched without regard to case, so "html" stores 8 as its second byte. "Pictures"
// matches neither format and stores the same bytes as Text.
TEST_F(WordConfigDialog, OkStoresTheTypedFormatCancelNothing) {
    ASSERT_TRUE(plugin_.module());
    struct Row {
        const char* typed;
        std::string stored;
    } rows[] = {
        {"html", std::string("\x01\x08", 2)},
        {"Text", std::string("\x01\x02", 2)},
        {"Pictures", std::string("\x01\x02", 2)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        DeleteFileA((plugin_.folder() + "word.opt").c_str());
        Configure([&](HWND dialog) {
            SetDlgItemTextA(dialog, kFormatCombo, row.typed);
            // Reading the text back shows that the box accepts free typing, so the "Pictures" row
            // really tests an unknown format.
            EXPECT_EQ(ComboEditText(dialog), row.typed);
            testkit::Click(dialog, IDOK);
        });
        EXPECT_EQ(Options(), row.stored);
    }

    // Starts from Text and types HTML, so a Cancel that saved would change the second byte from 2
    // to 8.
    StoreOptions(std::string("\x01\x02", 2));
    Configure([&](HWND dialog) {
        SetDlgItemTextA(dialog, kFormatCombo, "HTML");
        testkit::Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(Options(), std::string("\x01\x02", 2));
    // With no file present, Cancel must not create one holding defaults.
    DeleteFileA((plugin_.folder() + "word.opt").c_str());
    Configure([&](HWND dialog) { testkit::Click(dialog, IDCANCEL); });
    EXPECT_FALSE(testkit::FileExists(plugin_.folder() + "word.opt"));
}

}  // namespace
}  // namespace officetest
