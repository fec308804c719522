/*
 * Checks the progress dialog by itself and then through ConversionProgress, which keeps one dialog
 * that GetProgressDialog hands out. The helpers read the live controls, so the tests judge what
 * the window really shows. A run starts with the parts visible, and its last step hides them while
 * the window stays. The shared dialog outlives a call, so its test ends by destroying it.
 */
#include "ConversionProgress.h"
#include "ProgressDlg.h"
#include "resource.h"

#include <commctrl.h>
#include <gtest/gtest.h>

namespace {

// The three controls must show or hide together; a mismatch is recorded as a failure and the
// stage's state is returned. IsWindowVisible is also false while the dialog itself is hidden.
bool PartsShown(const CLSProgressDlg& dialog) {
    bool stage = IsWindowVisible(dialog.Item(IDC_PROGRESS_STAGE));
    bool file = IsWindowVisible(dialog.Item(IDC_PROGRESS_FILE));
    bool bar = IsWindowVisible(dialog.Item(IDC_PROGRESS_BAR));
    EXPECT_EQ(stage, file);
    EXPECT_EQ(stage, bar);
    return stage;
}

int BarPosition(const CLSProgressDlg& dialog) {
    return static_cast<int>(SendMessageA(dialog.Item(IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0));
}

TEST(ProgressDlg, StepsAdvanceTheBarUntilTheLastHidesTheParts) {
    // After each Step: the bar's position and whether the parts still show.
    struct Case {
        // With a total of 3, two steps bring the bar to 2; the third hides the parts and leaves
        // the bar at 2. With a total of 0 no step counts as the last, so the parts stay.
        const char* name;
        int total;
        int steps;
        int position;
        bool shown;
    } cases[] = {
        {"one step hides at once", 1, 1, 0, false},
        {"three steps: two advance", 3, 2, 2, true},
        {"three steps: the third hides", 3, 3, 2, false},
        {"extra steps keep it hidden", 3, 5, 2, false},
        {"zero never hides", 0, 4, 0, true},
    };
    // One window for every case, as Start begins afresh.
    CLSProgressDlg dialog(GetDesktopWindow());
    ASSERT_TRUE(dialog.Create());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hidden first, so that finding the parts visible below proves that Start showed them and
        // not the case before.
        dialog.ShowParts(false);
        dialog.Start(c.total, "notes.htm");
        EXPECT_TRUE(PartsShown(dialog));
        EXPECT_EQ("notes.htm", dialog.GetText(IDC_PROGRESS_FILE));
        for (int i = 0; i < c.steps; ++i) {
            dialog.Step();
        }
        EXPECT_EQ(c.position, BarPosition(dialog));
        EXPECT_EQ(c.shown, PartsShown(dialog));
    }
}

TEST(ProgressDlg, TemplateGivesTheTitleAndStartingTexts) {
    CLSProgressDlg dialog;
    ASSERT_TRUE(dialog.Create());
    char title[64] = {};
    GetWindowTextA(dialog.Handle(), title, sizeof title);
    EXPECT_STREQ("Lodestow Progress", title);
    EXPECT_EQ("Converting:", dialog.GetText(IDC_PROGRESS_STAGE));
    // Without WS_SYSMENU the title bar has no close button.
    EXPECT_FALSE(GetWindowLongA(dialog.Handle(), GWL_STYLE) & WS_SYSMENU);
}

TEST(ConversionProgress, FirstReportShowsTheWindowAndTheLastHidesItsParts) {
    // Index -1 opens the run with the file's name. With a total of 2 the reports that follow are 0
    // and 1, and 1, being the last, hides the parts.
    EXPECT_EQ(0, ConversionProgress(-1, 2, "letter.txt"));
    CLSProgressDlg* dialog = GetProgressDialog();
    ASSERT_NE(nullptr, dialog);
    // The handle is kept because the dialog pointer is not to be used after the destroy, while
    // IsWindow can still be asked about the handle.
    HWND window = dialog->Handle();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ("Converting", dialog->GetText(IDC_PROGRESS_STAGE));
    EXPECT_EQ("letter.txt", dialog->GetText(IDC_PROGRESS_FILE));
    EXPECT_TRUE(PartsShown(*dialog));
    EXPECT_EQ(0, ConversionProgress(0, 2, ""));
    EXPECT_TRUE(PartsShown(*dialog));
    EXPECT_EQ(0, ConversionProgress(1, 2, ""));
    EXPECT_FALSE(PartsShown(*dialog));

    DestroyConversionProgress();
    EXPECT_FALSE(IsWindow(window));
    // Harmless once gone; the next conversion gets a fresh window.
    DestroyConversionProgress();
    EXPECT_EQ(0, ConversionProgress(-1, 1, "next.txt"));
    ASSERT_NE(nullptr, GetProgressDialog());
    EXPECT_EQ("next.txt", GetProgressDialog()->GetText(IDC_PROGRESS_FILE));
    DestroyConversionProgress();
}

}  // namespace
