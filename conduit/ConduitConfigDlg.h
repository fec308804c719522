#pragma once
#include <windows.h>

namespace gannet {

// The HotSync action chosen for Lodestow: install the queued files or do
// nothing, and whether that choice is the default for later operations.
class CConduitConfigDlg {
public:
    enum Action { kInstallFiles = 0, kDoNothing = 1 };

    Action action = kInstallFiles;  // index within the radio group
    bool setAsDefault = false;

    // IDOK or IDCANCEL.
    INT_PTR DoModal(HWND parent);

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void OnInit(HWND dialog);
    void OnOK(HWND dialog);
};

}  // namespace gannet
