// The conduit's progress window, driven as the installer and the deferred
// conversion drive it; its resources are linked into this test program.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "ConduitProgressDlg.h"
#include "LabelRoom.h"
#include "WindowPlace.h"
#include "resource.h"

namespace {

using gannet::CConduitProgressDlg;

// Every test starts with the window from GetProgressWindow and ends with it destroyed, so no bar
// position, label or visibility carries over from one test to the next.
class ProgressWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = gannet::GetProgressWindow();
        // A fatal check here keeps the test body from running. With a null handle GetDlgItem finds
        // no control, and the "hidden" checks below would pass without testing anything.
        ASSERT_NE(window_->Handle(), nullptr);
    }
    void TearDown() override { gannet::DestroyProgressWindow(); }

    // IsWindowVisible also looks at the parent windows, so a control counts as visible only while
    // the dialog itself is shown. An id the dialog lacks reads as hidden.
    bool Visible(int id) const { return IsWindowVisible(GetDlgItem(window_->Handle(), id)) != FALSE; }
    bool FilePartVisible() const { return Visible(IDC_FILE_BAR) && Visible(IDC_FILE_NAME) && Visible(IDC_FILE_LABEL); }
    // Not the negation of FilePartVisible: each of the two demands that all three controls agree,
    // so a part that is only half hidden fails both.
    bool FilePartHidden() const { return !Visible(IDC_FILE_BAR) && !Visible(IDC_FILE_NAME) && !Visible(IDC_FILE_LABEL); }
    bool OverallPartVisible() const {
        return Visible(IDC_OVERALL_BAR) && Visible(IDC_FILES_LEFT) && Visible(IDC_FILES_LEFT_LABEL);
    }
    bool OverallPartHidden() const {
        return !Visible(IDC_OVERALL_BAR) && !Visible(IDC_FILES_LEFT) && !Visible(IDC_FILES_LEFT_LABEL);
    }
    int BarPosition(int id) const {
        return static_cast<int>(SendDlgItemMessageA(window_->Handle(), id, PBM_GETPOS, 0, 0));
    }
    // Reads the text whether or not the control is visible; anything past 255 characters is cut.
    std::string Text(int id) const {
        char text[256] = "";
        GetDlgItemTextA(window_->Handle(), id, text, sizeof text);
        return text;
    }

    CConduitProgressDlg* window_ = nullptr;
};

TEST_F(ProgressWindow, CreatedOnceShownWithBothPartsHidden) {
    EXPECT_EQ(gannet::GetProgressWindow(), window_);
    EXPECT_TRUE(IsWindowVisible(window_->Handle()));
    char caption[64] = "";
    GetWindowTextA(window_->Handle(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Lodestow Progress...");
    // Without WS_SYSMENU the caption has no close button, so the user cannot shut the window from
    // its title bar.
    EXPECT_EQ(GetWindowLongA(window_->Handle(), GWL_STYLE) & WS_SYSMENU, 0);
    EXPECT_TRUE(OverallPartHidden());
    EXPECT_TRUE(FilePartHidden());
    EXPECT_EQ(Text(IDC_FILES_LEFT_LABEL), "Number of files left to process:");
    EXPECT_EQ(Text(IDC_FILE_LABEL), "Retrieving");
    // It has no owner: it opens in the middle of the screen.
    const POINT centre = testkit::WindowCentre(window_->Handle());
    const POINT wanted = testkit::CentreOfOwnerOrScreen(window_->Handle());
    // One pixel of slack allows for rounding when a width or height is odd and is halved.
    EXPECT_NEAR(wanted.x, centre.x, 1);
    EXPECT_NEAR(wanted.y, centre.y, 1);
}

TEST_F(ProgressWindow, EveryLabelTextTheRunGivesFits) {
    // A large count makes the number wide: after one NextFile the label has to hold the five
    // digits of 31999.
    window_->StartOverall(32000);
    window_->NextFile();
    for (const char* label : {"Installing: ", "Converting", "Retrieving"}) {
        window_->SetLabel(label);
        for (int id : {IDC_FILE_LABEL, IDC_FILES_LEFT, IDC_FILES_LEFT_LABEL}) {
            const auto room = testkit::RoomOfLabel(GetDlgItem(window_->Handle(), id));
            // Must be fatal, because room is dereferenced on the next line.
            ASSERT_TRUE(room);
            EXPECT_TRUE(room->Fits()) << room->text << ": needs " << room->needed.cx << " pixels, has " << room->given.cx;
        }
    }
}

TEST_F(ProgressWindow, FilePartStepsAndHidesOnTheLastStep) {
    window_->StartOverall(2);
    window_->StartFile(3, "MemoDB");
    EXPECT_TRUE(FilePartVisible());
    EXPECT_EQ(Text(IDC_FILE_NAME), "MemoDB");
    EXPECT_EQ(BarPosition(IDC_FILE_BAR), 0);
    window_->StepFile();
    EXPECT_EQ(BarPosition(IDC_FILE_BAR), 1);
    window_->StepFile();
    EXPECT_EQ(BarPosition(IDC_FILE_BAR), 2);
    EXPECT_TRUE(FilePartVisible());
    window_->StepFile();
    EXPECT_TRUE(FilePartHidden());
    // The third of three steps hides the part instead of moving the bar, which is why the position
    // stays at 2.
    EXPECT_EQ(BarPosition(IDC_FILE_BAR), 2);
}

TEST_F(ProgressWindow, FilesLeftCountsDownPastZero) {
    window_->StartOverall(2);
    EXPECT_TRUE(OverallPartVisible());
    EXPECT_TRUE(FilePartHidden());
    // Two files are announced but three are finished. The count goes 2 - 1 = 1, then 0, then -1:
    // the text is not held at zero, unlike the bar checked at the end.
    const char* expected[] = {"1", "0", "-1"};
    for (const char* left : expected) {
        // No StepFile follows, so the file part is still showing when NextFile is called, and
        // NextFile has to hide it by itself.
        window_->StartFile(5, "x");
        window_->NextFile();
        EXPECT_EQ(Text(IDC_FILES_LEFT), left);
        EXPECT_TRUE(FilePartHidden()) << left;
    }
    EXPECT_EQ(BarPosition(IDC_OVERALL_BAR), 2);  // the bar stops at its range
}

TEST_F(ProgressWindow, TitleHidesBothPartsUntilOverallStartsAgain) {
    window_->StartOverall(4);
    // Brings up the file part beside the overall part, so that the hidden checks after SetTitle
    // prove a change.
    window_->StartFile(2, "x");
    window_->SetTitle("Installing files...");
    EXPECT_EQ(Text(IDC_TITLE_LINE), "Installing files...");
    EXPECT_TRUE(OverallPartHidden());
    EXPECT_TRUE(FilePartHidden());
    window_->StartOverall(4);
    EXPECT_TRUE(OverallPartVisible());
    EXPECT_EQ(BarPosition(IDC_OVERALL_BAR), 0);
    // StartOverall leaves the file part hidden, so this also shows that a label can be set before
    // its control is seen.
    window_->SetLabel("Installing: ");
    EXPECT_EQ(Text(IDC_FILE_LABEL), "Installing: ");
}

TEST_F(ProgressWindow, DestroyEndsTheWindowAndTheNextCallMakesANewOne) {
    // The handle is copied first because window_ must not be used once the window has been
    // destroyed.
    HWND first = window_->Handle();
    gannet::DestroyProgressWindow();
    EXPECT_FALSE(IsWindow(first));
    // GetProgressWindow could not be used for this check, since it would make a new window.
    EXPECT_EQ(gannet::ExistingProgressWindow(), nullptr);
    // The new handle is not compared with the first, as Windows may reuse handle values. TearDown
    // then destroys this second window.
    window_ = gannet::GetProgressWindow();
    EXPECT_TRUE(IsWindow(window_->Handle()));
}

}  // namespace
