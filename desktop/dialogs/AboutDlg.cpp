#include "AboutDlg.h"

#include "DialogResources.h"

CLSAboutDlg::CLSAboutDlg() : Dialog(IDD_ABOUT), version_("1.51") {}

bool CLSAboutDlg::OnInit() {
    SetText(IDC_ABOUT_VERSION, version_);
    return true;
}
