#include "WordConfigDlg.h"

#include <windows.h>

#include "CormorantResources.h"
#include "WordOptions.h"
#include "plugins/shell/PluginShell.h"

namespace {

// "Text" and "HTML" in any case; any other word means text.
std::uint8_t FormatOfText(const std::string& text) {
    return lstrcmpiA(text.c_str(), "HTML") == 0 ? kWordFormatHtml : kWordFormatText;
}

}  // namespace

CWordConfigDlg::CWordConfigDlg() : ui::Dialog(IDD_WORD_CONFIG) {
    WordOptions options;
    LoadWordOptions(options);
    format_ = options.format == kWordFormatHtml ? "HTML" : "Text";
}

bool CWordConfigDlg::OnInit() {
    for (const char* item : {"HTML", "Text"})
        SendDlgItemMessageA(Handle(), IDC_OUTPUT_FORMAT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // The matching entry is selected; text that matches none stands as typed.
    if (SendDlgItemMessageA(Handle(), IDC_OUTPUT_FORMAT, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(format_.c_str())) == CB_ERR)
        SetText(IDC_OUTPUT_FORMAT, format_);
    return true;
}

void CWordConfigDlg::OnOK() {
    format_ = GetText(IDC_OUTPUT_FORMAT);
    WordOptions options;
    options.format = FormatOfText(format_);
    // A file that cannot be written keeps the previous settings in force;
    // the dialog closes as after a save.
    SaveWordOptions(options);
    EndDialog(IDOK);
}

void RunWordConfiguration() {
    ui::SetResourceModule(plugin_shell::PluginModule());
    CWordConfigDlg dialog;
    dialog.DoModal(nullptr);
}
