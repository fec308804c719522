#pragma once
// Asks for the handheld user when files are named on the command line and
// no user is known. OK queues the files for the chosen user and, unless
// quiet, opens the main window for that user before DoModal returns.
#include "Dialog.h"

#include <string>
#include <vector>

class CLSSelectUserDlg : public ui::Dialog {
public:
    explicit CLSSelectUserDlg(HWND parent = nullptr);

    // The files to queue (owned by the caller) and the quiet flag; set
    // before DoModal.
    void SetFileList(const std::vector<std::string>* files) { files_ = files; }
    void SetQuiet(bool quiet) { quiet_ = quiet; }

    // IDOK or IDCANCEL; after OK the main window has run and closed too
    // (unless quiet).
    INT_PTR DoModal();
    // The user chosen: an index into the user table, -1 for none.
    int SelectedUser() const { return selectedUser_; }

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    void OnOK() override;

private:
    void FillUsers();
    void UpdateSelectedUser();

    HWND parent_;
    std::string version_;
    int selectedUser_ = -1;
    const std::vector<std::string>* files_ = nullptr;
    bool quiet_ = false;
};
