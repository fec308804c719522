#include "HandBaseConfigDlg.h"

#include <windows.h>

#include "HandBaseOptionsFile.h"
#include "PelicanResources.h"
#include "plugins/shell/PluginShell.h"

namespace {

void ShowOptions(HWND dialog) {
    csvcore::HandBaseOptions options = LoadHandBaseOptions();
    const char separator[2] = {static_cast<char>(options.separator), '\0'};
    SendDlgItemMessageA(dialog, IDC_SEPARATOR, EM_LIMITTEXT, 1, 0);
    SetDlgItemTextA(dialog, IDC_SEPARATOR, separator);
    CheckDlgButton(dialog, IDC_INCLUDE_FIELD_NAMES, options.includeFieldNames ? BST_CHECKED : BST_UNCHECKED);
}

void SaveEnteredOptions(HWND dialog) {
    char text[2] = {};
    GetDlgItemTextA(dialog, IDC_SEPARATOR, text, sizeof text);
    csvcore::HandBaseOptions options;
    options.separator = text[0] != '\0' ? static_cast<std::uint8_t>(text[0]) : ',';
    options.includeFieldNames = IsDlgButtonChecked(dialog, IDC_INCLUDE_FIELD_NAMES) == BST_CHECKED;
    // A file that cannot be written keeps the previous settings in force;
    // the dialog closes as after a save.
    SaveHandBaseOptions(options);
}

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    try {
        switch (message) {
        case WM_INITDIALOG:
            ShowOptions(dialog);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                SaveEnteredOptions(dialog);
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            break;
        }
    } catch (...) {
        // No exception may unwind into the window manager's frames.
        EndDialog(dialog, IDCANCEL);
    }
    return FALSE;
}

}  // namespace

void CHandBaseConfigDlg::DoModal() {
    DialogBoxParamA(plugin_shell::PluginModule(), MAKEINTRESOURCEA(IDD_HANDBASE_CONFIG), GetActiveWindow(),
                    ConfigDialogProc, 0);
}

void RunHandBaseConfiguration() {
    CHandBaseConfigDlg dialog;
    dialog.DoModal();
}
