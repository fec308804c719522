#include "ConduitConfigDlg.h"

#include "ConduitModule.h"
#include "resource.h"

namespace gannet {

INT_PTR CConduitConfigDlg::DoModal(HWND parent) {
    return DialogBoxParamA(ConduitModule(), MAKEINTRESOURCEA(IDD_CONDUIT_CONFIG), parent, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

void CConduitConfigDlg::OnInit(HWND dialog) {
    CheckRadioButton(dialog, IDC_ACTION_INSTALL, IDC_ACTION_NOTHING,
                     action == kDoNothing ? IDC_ACTION_NOTHING : IDC_ACTION_INSTALL);
    CheckDlgButton(dialog, IDC_SET_AS_DEFAULT, setAsDefault ? BST_CHECKED : BST_UNCHECKED);
}

void CConduitConfigDlg::OnOK(HWND dialog) {
    action = IsDlgButtonChecked(dialog, IDC_ACTION_NOTHING) == BST_CHECKED ? kDoNothing : kInstallFiles;
    setAsDefault = IsDlgButtonChecked(dialog, IDC_SET_AS_DEFAULT) == BST_CHECKED;
}

// HotSync Manager calls in from its own code: nothing may escape into it.
INT_PTR CALLBACK CConduitConfigDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            reinterpret_cast<CConduitConfigDlg*>(lParam)->OnInit(dialog);
            return TRUE;
        }
        auto* self = reinterpret_cast<CConduitConfigDlg*>(GetWindowLongPtrA(dialog, DWLP_USER));
        if (self && message == WM_COMMAND) {
            int id = LOWORD(wParam);
            if (id == IDOK) self->OnOK(dialog);
            if (id == IDOK || id == IDCANCEL) {
                EndDialog(dialog, id);
                return TRUE;
            }
        }
    } catch (...) {
        EndDialog(dialog, IDCANCEL);
    }
    return FALSE;
}

}  // namespace gannet
