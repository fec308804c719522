#include "MainWindows.h"

#include "MainDlg.h"

#if defined(LS_HAVE_DIALOGS) && __has_include("dialogs/SelectUserDlg.h")
#include "dialogs/SelectUserDlg.h"
#define LS_SELECT_USER_WIRED 1
#endif

void RunMainDialog(int userIndex) {
    CLSMainDlg dialog;
    if (userIndex != -1) {
        dialog.SetUser(userIndex);
    }
    dialog.DoModal(nullptr);
}

void RunSelectUserDialog(bool quiet, const std::vector<std::string>& files) {
#ifdef LS_SELECT_USER_WIRED
    CLSSelectUserDlg dialog;
    dialog.SetQuiet(quiet);
    dialog.SetFileList(&files);
    dialog.DoModal();
#else
    (void)quiet;
    (void)files;
#endif
}
