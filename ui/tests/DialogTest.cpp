/*
 * Runs real dialogs and message boxes and checks what comes back. A WindowAnswerer, given a window
 * title and a button, is set up before each modal call it answers, because that call blocks until
 * the window closes. FormDialog fills its controls in OnInit and copies them to public fields in
 * OnOK, so a test can read them once the window is gone.
 */
#include "Dialog.h"
#include "MessageBox.h"
#include "TestDialogs.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Fills its controls at start and reads them back in OnOK, the way the
// program's dialogs do.
class FormDialog : public ui::Dialog {
public:
    FormDialog() : Dialog(IDD_TEST_FORM) {}

    bool throwInInit = false;
    bool throwInCommand = false;
    bool commandSeen = false;
    std::string name;
    bool checked = false;
    // Neither an index nor CB_ERR (-1), so a selection that was never read stays recognizable.
    int selected = -2;

protected:
    bool OnInit() override {
        if (throwInInit) {
            throw std::runtime_error("init");
        }
        SetText(IDC_TEST_NAME, "Ada");
        SetChecked(IDC_TEST_CHECK, true);
        SendDlgItemMessageA(Handle(), IDC_TEST_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
        SendDlgItemMessageA(Handle(), IDC_TEST_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
        SendDlgItemMessageA(Handle(), IDC_TEST_COMBO, CB_SETCURSEL, 1, 0);
        if (throwInCommand) {
            // Posted, not sent: the handler then throws from the message loop, after OnInit has
            // returned, and not inside OnInit.
            PostMessageA(Handle(), WM_COMMAND, IDC_TEST_THROW, 0);
        }
        return true;
    }
    bool OnCommand(int id, int code, HWND control) override {
        if (id == IDC_TEST_THROW) {
            commandSeen = true;
            throw std::runtime_error("command");
        }
        return false;
    }
    void OnOK() override {
        name = GetText(IDC_TEST_NAME);
        checked = CheckedOf(IDC_TEST_CHECK);
        selected = SelectedIndex(IDC_TEST_COMBO);
        // Comes last, since the controls must be read while the window still exists.
        Dialog::OnOK();
    }
};

TEST(Dialog, ModalDialogRunsItsHandlersAndReturnsTheButton) {
    struct Case {
        const char* button;
        INT_PTR result;
        bool read;
    } cases[] = {{"OK", IDOK, true}, {"Cancel", IDCANCEL, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        testkit::WindowAnswerer answerer("Framework Test", c.button);
        FormDialog dialog;
        EXPECT_EQ(c.result, dialog.DoModal());
        EXPECT_EQ(nullptr, dialog.Handle());
        if (c.read) {
            EXPECT_EQ("Ada", dialog.name);
            EXPECT_TRUE(dialog.checked);
            // Index 1 is "two", the entry OnInit selected.
            EXPECT_EQ(1, dialog.selected);
        } else {
            // Cancel bypasses OnOK, so the field keeps its initial empty value.
            EXPECT_EQ("", dialog.name);
        }
    }
}

TEST(Dialog, ExceptionsStayInsideTheDialog) {
    {
        testkit::WindowAnswerer answerer("Framework Test", "OK");
        FormDialog dialog;
        dialog.throwInCommand = true;
        // The throwing command neither ends the dialog nor changes its result; the OK button still
        // does its work.
        EXPECT_EQ(IDOK, dialog.DoModal());
        EXPECT_TRUE(dialog.commandSeen);
    }
    FormDialog failing;
    failing.throwInInit = true;
    // A throw during OnInit makes DoModal return -1, so no answerer is needed here.
    EXPECT_EQ(-1, failing.DoModal());
}

TEST(Dialog, ModelessWindowGoesWithItsObject) {
    HWND window = nullptr;
    {
        FormDialog dialog;
        ASSERT_TRUE(dialog.CreateModeless());
        window = dialog.Handle();
        ASSERT_TRUE(IsWindow(window));
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ("Ada", dialog.GetText(IDC_TEST_NAME));
        dialog.ShowItem(IDC_TEST_CHECK, false);
        EXPECT_FALSE(IsWindowVisible(dialog.Item(IDC_TEST_CHECK)));
    }
    // The handle was copied out because the dialog object, destroyed at the end of the block,
    // takes its window along.
    EXPECT_FALSE(IsWindow(window));
}

TEST(MessageBox, FormatsAndShowsUnderTheProgramTitle) {
    EXPECT_EQ("user Ada has 3 files", ui::Format("user %s has %d files", "Ada", 3));
    // A long result must come back whole, all 400 characters.
    EXPECT_EQ(std::string(400, 'x'), ui::Format("%s", std::string(400, 'x').c_str()));

    testkit::WindowAnswerer answerer("Framework Title", "OK");
    // The title has to match the one the answerer looks for, or nothing would press OK.
    ui::SetProgramTitle("Framework Title");
    EXPECT_EQ(IDOK, ui::ShowMessage("hello", MB_OK | MB_ICONINFORMATION));
    ASSERT_TRUE(answerer.WaitFor(1));
    EXPECT_EQ("hello", answerer.Texts().at(0));
}

}  // namespace
