/*
 * Runs each window as a modal dialog held on the stack: choices such as user and file list are set
 * first, since DoModal returns only when the window has closed.
 */
#include "MainWindows.h"

#include "MainDlg.h"

#include "dialogs/SelectUserDlg.h"

void RunMainDialog(int userIndex) {
    CLSMainDlg dialog;
    if (userIndex != -1) {
        dialog.SetUser(userIndex);
    }
    dialog.DoModal(nullptr);
}

void RunSelectUserDialog(bool quiet, const std::vector<std::string>& files) {
    CLSSelectUserDlg dialog;
    dialog.SetQuiet(quiet);
    dialog.SetFileList(&files);
    dialog.DoModal();
}
