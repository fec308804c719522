#include "PrefsDlg.h"

#include "DialogResources.h"

namespace {
// In the order of TranslationMode, which is also their sorted order, so an
// entry's index is its mode.
const char* const kModeNames[] = {"Ask", "Defer", "Immediate"};
}  // namespace

CLSPrefsDlg::CLSPrefsDlg(HWND) : Dialog(IDD_PREFS) {}

bool CLSPrefsDlg::OnInit() {
    for (const char* name : kModeNames) {
        SendDlgItemMessageA(Handle(), IDC_PREFS_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    if (prefs_) {
        SendDlgItemMessageA(Handle(), IDC_PREFS_MODE, CB_SETCURSEL, static_cast<WPARAM>(prefs_->GetMode()), 0);
    }
    return true;
}

void CLSPrefsDlg::OnOK() {
    int selected = SelectedIndex(IDC_PREFS_MODE);
    if (prefs_ && selected >= 0) {
        prefs_->SetMode(static_cast<TranslationMode>(selected));
    }
    EndDialog(IDOK);
}
