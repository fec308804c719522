/*
 * Shows the stored HandBase options in a dialog and writes back what the user entered.
 * RunSettingsDialog receives the filling and saving steps as callbacks, and the two share no
 * variable: each goes through the options file functions on its own.
 */
#include "HandBaseConfigDlg.h"

#include <windows.h>

#include "CsvPluginSteps.h"
#include "CsvSeparator.h"
#include "HandBaseOptionsFile.h"
#include "PelicanResources.h"

namespace {

void ShowOptions(HWND dialog) {
    csvcore::HandBaseOptions options = LoadHandBaseOptions();
    // The dialog call takes a string, so the separator byte needs a terminator behind it.
    const char separator[2] = {static_cast<char>(options.separator), '\0'};
    SendDlgItemMessageA(dialog, IDC_SEPARATOR, EM_LIMITTEXT, 1, 0);
    SetDlgItemTextA(dialog, IDC_SEPARATOR, separator);
    CheckDlgButton(dialog, IDC_INCLUDE_FIELD_NAMES, options.includeFieldNames ? BST_CHECKED : BST_UNCHECKED);
}

void SaveEnteredOptions(HWND dialog) {
    char text[2] = {};
    GetDlgItemTextA(dialog, IDC_SEPARATOR, text, sizeof text);
    csvcore::HandBaseOptions options;
    // An empty box leaves text[0] at 0; that and a quote are both saved as a comma.
    options.separator = csvcore::UsableSeparator(static_cast<std::uint8_t>(text[0]));
    options.includeFieldNames = IsDlgButtonChecked(dialog, IDC_INCLUDE_FIELD_NAMES) == BST_CHECKED;
    // A file that cannot be written keeps the previous settings in force;
    // the dialog closes as after a save.
    SaveHandBaseOptions(options);
}

}  // namespace

void CHandBaseConfigDlg::DoModal() {
    csvwin32::RunSettingsDialog({IDD_HANDBASE_CONFIG, ShowOptions, SaveEnteredOptions}, GetActiveWindow());
}

void RunHandBaseConfiguration() {
    CHandBaseConfigDlg dialog;
    dialog.DoModal();
}
