/*
 * Offers the handheld users in a combo box, keeps the chosen user's table index in step with it,
 * and on OK hands the waiting files to that user. The index is set when the list is filled and
 * again on each selection change, so OnOK and DoModal read the member instead of asking the
 * control. After IDOK, DoModal passes the same index on to the main window.
 */
#include "SelectUserDlg.h"

#include "DialogResources.h"
#include "InstallCore.h"
#include "MainWindows.h"
#include "Users.h"
#include "resource.h"

CLSSelectUserDlg::CLSSelectUserDlg(HWND parent) : Dialog(IDD_SELECT_USER), parent_(parent), version_("1.51") {}

INT_PTR CLSSelectUserDlg::DoModal() {
    INT_PTR result = Dialog::DoModal(parent_);
    // The main window follows only once this window is gone.
    if (result == IDOK && !quiet_) {
        RunMainDialog(selectedUser_);
    }
    return result;
}

bool CLSSelectUserDlg::OnInit() {
    SetText(IDC_SELECT_USER_VERSION, version_);
    FillUsers();
    SetIcons(IDI_LODESTOW);
    return true;
}

void CLSSelectUserDlg::FillUsers() {
    if (FillUserCombo(Item(IDC_SELECT_USER_COMBO)) < 1) {
        selectedUser_ = -1;
        return;
    }
    // The combo is sorted: the first entry is the alphabetically first name.
    SendDlgItemMessageA(Handle(), IDC_SELECT_USER_COMBO, CB_SETCURSEL, 0, 0);
    UpdateSelectedUser();
}

void CLSSelectUserDlg::UpdateSelectedUser() {
    char name[256] = {};
    int selected = SelectedIndex(IDC_SELECT_USER_COMBO);
    LRESULT length =
        selected < 0 ? CB_ERR : SendDlgItemMessageA(Handle(), IDC_SELECT_USER_COMBO, CB_GETLBTEXTLEN, selected, 0);
    // CB_GETLBTEXT takes no buffer size, so the length is checked first. It leaves out the
    // terminating null: a name of 255 characters fits, one of 256 is refused.
    if (length == CB_ERR || length >= static_cast<LRESULT>(sizeof name)) {
        selectedUser_ = -1;
        return;
    }
    SendDlgItemMessageA(Handle(), IDC_SELECT_USER_COMBO, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(name));
    // A combo position follows the sorted names, not the user table, so the index is looked up by
    // name.
    selectedUser_ = FindUserByName(name);
}

bool CLSSelectUserDlg::OnCommand(int id, int code, HWND) {
    if (id == IDC_SELECT_USER_COMBO && code == CBN_SELCHANGE) {
        UpdateSelectedUser();
        return true;
    }
    return false;
}

void CLSSelectUserDlg::OnOK() {
    if (selectedUser_ >= 0 && files_) {
        QueueFilesForUser(*files_, selectedUser_);
    }
    EndDialog(IDOK);
}
