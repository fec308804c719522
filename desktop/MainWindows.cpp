#include "MainWindows.h"

#include "SelectUserDlg.h"

// The main window and the select-user dialog come with Lodestow's windows;
// until then start-up has only its quiet road.
void RunMainDialog(int) {}
void RunSelectUserDialog(bool quiet, const std::vector<std::string>& files) {
    CLSSelectUserDlg dialog;
    dialog.SetQuiet(quiet);
    dialog.SetFileList(&files);
    dialog.DoModal();
}
